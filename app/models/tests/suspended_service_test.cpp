// A suspended service read from the backend's loose JSON, and the price as shown.

#include "app/models/suspended_service.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

SuspendedService read(const std::string& text) { return SuspendedService::fromJson(json::parse(text).value()); }

TEST(SuspendedServiceTest, FieldsReadLeniently) {
  // The tier is trimmed and lower-cased, and the numeric id and price become texts.
  const SuspendedService s = read(
      R"({"id": 71, "service_tier": " Shared ", "label": "Office", "location_name": "Oslo", "country": "NO",
          "ipv4": "10.0.0.1", "price": 4.5, "currency": "USD", "restore_until": "2026-12-31", "date_suspended": "x"})");
  EXPECT_EQ(s.id(), "71");
  EXPECT_EQ(s.normalizedTier(), "shared");
  EXPECT_EQ(s.label(), "Office");
  EXPECT_EQ(s.price(), "4.5");
  // Midnight at the start of 31 December in UTC+3 is 21:00 UTC on the 30th, which is the value
  // expected below.
  ASSERT_TRUE(s.restoreUntil().has_value());
  EXPECT_EQ(s.restoreUntil(), time::parseIso8601("2026-12-30T21:00:00Z")) << "a date alone is billing time, UTC+3";
  EXPECT_TRUE(s.canDelete());
  EXPECT_FALSE(s.restoring());
}

TEST(SuspendedServiceTest, TierDeletionAndRestoring) {
  // vpn_tier wins over service_tier when both are sent. An unknown tier is treated like a missing
  // one, as "personal".
  EXPECT_EQ(read(R"({"vpn_tier": "FREE", "service_tier": "shared"})").normalizedTier(), "free");
  EXPECT_EQ(read(R"({"vpn_tier": "gold"})").normalizedTier(), "personal");
  EXPECT_EQ(read("{}").normalizedTier(), "personal");
  // A missing can_delete allows deletion, but once the key is sent, only true allows it.
  EXPECT_TRUE(read("{}").canDelete());
  EXPECT_FALSE(read(R"({"can_delete": "true"})").canDelete()) << "only the boolean true";
  EXPECT_FALSE(read(R"({"can_delete": false})").canDelete());
  // A restore in progress overrides an explicit can_delete of true.
  const SuspendedService restoring = read(R"({"renewal_action": "restoring", "can_delete": true})");
  EXPECT_TRUE(restoring.restoring());
  EXPECT_FALSE(restoring.canDelete());
  EXPECT_FALSE(read(R"({"restore_until": "soon"})").restoreUntil().has_value());
}

TEST(SuspendedServiceTest, ListsKeepOnlyObjects) {
  EXPECT_EQ(SuspendedService::listFromJson(json::parse(R"([{"id": "a"}, 3, null, {"id": "b"}])").value()).size(), 2u);
  EXPECT_TRUE(SuspendedService::listFromJson(json::parse("{}").value()).empty());
}

TEST(SuspendedServiceTest, PricesAreTidied) {
  struct Case {
    const char* price;
    const char* currency;
    const char* shown;
  };
  // A plain number loses its decimals when it is whole and otherwise gets exactly two: 4.5 becomes
  // 4.50 and 4.456 becomes 4.46. Other text, "1e3" included, is only trimmed. The currency follows
  // when there is one, and a blank price shows nothing, not even the currency.
  for (const Case& c : {Case{"5", "USD", "5 USD"}, Case{"5.00", "", "5"}, Case{"4.5", "EUR", "4.50 EUR"},
                        Case{"4.456", "", "4.46"}, Case{" about five ", "USD", "about five USD"}, Case{"", "USD", ""},
                        Case{"   ", "USD", ""}, Case{"1e3", "", "1e3"}}) {
    EXPECT_EQ(tidyServicePrice(c.price, c.currency), c.shown) << c.price;
  }
}

}  // namespace
}  // namespace korvel::app
