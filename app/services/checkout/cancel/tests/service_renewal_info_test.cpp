// The renewal offer's readers: defaults, strict flags, text forms, the options that survive,
// the subscribe offer's existence rule, months and the first-charge comparison.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/cancel/service_renewal_info.h"
#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

json::Json parsed(const std::string& text) {
  std::optional<json::Json> value = json::readBounded(text, 1 << 16);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(json::Json());
}

TEST(ServiceRenewalInfoTest, AnEmptyObjectOrANonObjectGivesTheDefaults) {
  for (const char* text : {"{}", "[]", "null", "\"x\""}) {
    SCOPED_TRACE(text);
    const ServiceRenewalInfo info = ServiceRenewalInfo::fromJson(parsed(text));
    EXPECT_TRUE(info.canPay);
    EXPECT_EQ(info, ServiceRenewalInfo{});
    EXPECT_FALSE(info.totalPrice.has_value());
    EXPECT_TRUE(info.options.empty());
    EXPECT_FALSE(info.subscribeOffer.has_value());
    EXPECT_FALSE(info.isSharedVpn());
  }
}

TEST(ServiceRenewalInfoTest, CanPayIsFalseOnlyForTheLiteralFalse) {
  struct Case {
    const char* choices;
    bool canPay;
  };
  for (const Case& c : {Case{R"({"renewal_choices": {"can_pay": false}})", false},
                        Case{R"({"renewal_choices": {"can_pay": "false"}})", true},
                        Case{R"({"renewal_choices": {"can_pay": 0}})", true},
                        Case{R"({"renewal_choices": {"can_pay": null}})", true},
                        Case{R"({"renewal_choices": {}})", true},
                        Case{R"({"renewal_choices": "no"})", true},
                        Case{R"({"renewal_choices": {"can_pay": true}})", true}}) {
    SCOPED_TRACE(c.choices);
    EXPECT_EQ(ServiceRenewalInfo::fromJson(parsed(c.choices)).canPay, c.canPay);
  }
}

TEST(ServiceRenewalInfoTest, TextFieldsTakeTheTextFormAndThePricingIdPrefersTheChoices) {
  const ServiceRenewalInfo info = ServiceRenewalInfo::fromJson(parsed(R"({
      "pricing_id": 42, "label": "Home", "vpn_tier": "shared", "location_name": "Amsterdam",
      "ipv4": "203.0.113.9", "status": "suspended", "paid_until": "2027-01-31 10:00",
      "restore_until": "2027-02-07", "renewal_action": "pay", "term": 12, "period": "month",
      "price": 4.99, "currency": "EUR", "total_price": 5.5, "service_id": "9",
      "billing_mode": "manual", "subscription_id": 3})"));
  EXPECT_EQ(info.pricingId, "42");
  EXPECT_EQ(info.label, "Home");
  EXPECT_TRUE(info.isSharedVpn());
  EXPECT_EQ(info.locationName, "Amsterdam");
  EXPECT_EQ(info.ipv4, "203.0.113.9");
  EXPECT_EQ(info.status, "suspended");
  EXPECT_EQ(info.paidUntil, "2027-01-31 10:00");
  EXPECT_EQ(info.restoreUntil, "2027-02-07");
  EXPECT_EQ(info.renewalAction, "pay");
  EXPECT_EQ(info.term, "12");
  EXPECT_EQ(info.price, "4.99");
  EXPECT_EQ(info.currency, "EUR");
  EXPECT_EQ(info.totalPrice, std::optional<std::string>("5.5"));

  EXPECT_EQ(ServiceRenewalInfo::fromJson(parsed(R"({"pricing_id": 42, "renewal_choices": {"current_pricing_id": "p7"}})"))
                .pricingId,
            "p7");
  EXPECT_EQ(ServiceRenewalInfo::fromJson(parsed(R"({"total_price": null})")).totalPrice, std::nullopt);
  EXPECT_EQ(ServiceRenewalInfo::fromJson(parsed(R"({"vpn_tier": "Shared"})")).isSharedVpn(), false);
}

TEST(ServiceRenewalInfoTest, OnlyOptionsWithAPricingIdAndAWholeTermSurvive) {
  const ServiceRenewalInfo info = ServiceRenewalInfo::fromJson(parsed(R"({"renewal_choices": {"options": [
      {"pricing_id": "p1", "term": "3"},
      {"pricing_id": "", "term": 1},
      {"pricing_id": "p2", "term": 0},
      "bare text",
      {"pricing_id": "p3", "term": 1.0},
      {"pricing_id": "p4", "term": -2},
      {"pricing_id": "p5", "term": "3 months"}]}})"));
  ASSERT_EQ(info.options.size(), 1u);
  EXPECT_EQ(info.options[0], (RenewalOption{.pricingId = "p1", .term = 3, .period = "month", .currency = "USD"}));
}

TEST(ServiceRenewalInfoTest, MonthsCountYearsOnlyForTheExactPeriodYear) {
  struct Case {
    int term;
    const char* period;
    int months;
  };
  for (const Case& c : {Case{1, "year", 12}, Case{2, "year", 24}, Case{1, "Year", 1}, Case{6, "month", 6},
                        Case{3, "week", 3}}) {
    SCOPED_TRACE(c.period);
    EXPECT_EQ((RenewalOption{.pricingId = "p", .term = c.term, .period = c.period}).months(), c.months);
  }
}

TEST(ServiceRenewalInfoTest, ASubscribeOfferNeedsAvailableTrueAndAnOption) {
  struct Case {
    const char* offer;
    bool exists;
  };
  for (const Case& c : {Case{R"({"available": true, "options": [{"pricing_id": "s1", "term": 1}]})", true},
                        Case{R"({"available": "true", "options": [{"pricing_id": "s1", "term": 1}]})", false},
                        Case{R"({"available": true, "options": []})", false},
                        Case{R"({"available": true, "options": [{"pricing_id": "", "term": 1}]})", false},
                        Case{R"({"options": [{"pricing_id": "s1", "term": 1}]})", false},
                        Case{R"("available")", false}}) {
    SCOPED_TRACE(c.offer);
    const ServiceRenewalInfo info =
        ServiceRenewalInfo::fromJson(parsed(std::string(R"({"renewal_choices": {"subscribe_offer": )") + c.offer + "}}"));
    EXPECT_EQ(info.subscribeOffer.has_value(), c.exists);
  }
}

TEST(ServiceRenewalInfoTest, OfferMethodsKeepOnlyNonEmptyTexts) {
  const std::optional<SubscribeOffer> offer = SubscribeOffer::fromJson(parsed(R"({"available": true,
      "options": [{"pricing_id": "s1", "term": 1, "period": "year", "price": "39.99"}],
      "methods": ["stripe_card", "", 5, null], "store": true, "first_charge_at": "2027-02-01",
      "store_from": "x", "package_id": 4})"));
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->methods, std::vector<std::string>{"stripe_card"});
  EXPECT_TRUE(offer->store);
  EXPECT_EQ(offer->options.at(0).months(), 12);
  EXPECT_FALSE(SubscribeOffer::fromJson(parsed(R"({"available": true, "store": 1,
      "options": [{"pricing_id": "s1", "term": 1}]})"))->store);
}

TEST(ServiceRenewalInfoTest, StartsLaterOnlyForAReadableDateStrictlyAfterTheTime) {
  const time::WallTime now = time::fromUnixMillis(1'800'000'000'000);  // 2027-01-15T08:00:00Z
  const std::string at = time::formatIso8601(now);
  const std::string later = time::formatIso8601(now + std::chrono::seconds(1));
  struct Case {
    std::string firstCharge;
    bool later;
  };
  for (const Case& c : {Case{"", false}, Case{"soon", false}, Case{at, false}, Case{later, true},
                        Case{"2020-01-01", false}, Case{"2099-01-01", true}}) {
    SCOPED_TRACE(c.firstCharge);
    SubscribeOffer offer{.options = {RenewalOption{.pricingId = "s", .term = 1}}, .firstChargeAt = c.firstCharge};
    EXPECT_EQ(offer.startsLater(now), c.later);
  }
}

}  // namespace
}  // namespace korvel::app
