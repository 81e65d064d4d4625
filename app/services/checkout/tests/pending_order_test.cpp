// The unpaid order as the change-location page reads it.

#include "app/services/checkout/pending_order.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"
#include "lib/time/local_time.h"

namespace korvel::app {
namespace {

TEST(PendingOrderTest, ReadsTheOrderItsLocationsAndItsSplit) {
  const std::optional<PendingOrder> order = PendingOrder::fromJson(json::parse(R"({
      "invoice_id": 812, "package_id": "303", "group_id": "de", "term_months": "12", "subscription": true,
      "quantity": 3,
      "locations": [{"group_id": "de", "city_id": "ber"}, {"group_id": "fr", "city_id": ""}, {"city_id": "x"}],
      "split": {"home_direct": true, "entry_package_id": "303",
                "rules": [{"country": "US", "exit_package_id": "304"}, {"exit_package_id": "1"}]}})")
                                                                   .value());
  ASSERT_TRUE(order);
  EXPECT_EQ(order->invoiceId, "812");
  EXPECT_EQ(order->termMonths, 12);
  EXPECT_TRUE(order->subscription);
  EXPECT_EQ(order->quantity, 3);
  ASSERT_EQ(order->locations.size(), 2u) << "a location without a group is left out";
  EXPECT_EQ(order->locations[0].cityId, "ber");
  EXPECT_FALSE(order->locations[1].cityId) << "an empty city id reads as absent";
  ASSERT_TRUE(order->split);
  EXPECT_TRUE(order->split->homeDirect);
  ASSERT_EQ(order->split->rules.size(), 1u) << "a rule without a country is left out";
  EXPECT_EQ(order->split->rules[0].exitPackageId, "304");

  EXPECT_FALSE(PendingOrder::fromJson(json::parse("[]").value()));
  const std::optional<PendingOrder> bare = PendingOrder::fromJson(json::parse(R"({"subscription": "true"})").value());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->subscription) << "true only for true";
  EXPECT_FALSE(bare->split);
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

TEST(PendingOrderPaymentTest, AmountLocationAndBillingDate) {
  const std::optional<PendingOrder> order = PendingOrder::fromJson(json::Json::parse(
      R"({"service_id":77,"amount":5.5,"currency":"EUR","location":"Paris","date_billed":"2026-03-03 08:30:00"})"));
  ASSERT_TRUE(order);
  EXPECT_EQ(order->serviceId, "77");
  EXPECT_EQ(order->amount, "5.5");
  EXPECT_EQ(order->currency, "EUR");
  EXPECT_EQ(order->location, "Paris");
  EXPECT_EQ(order->billedAt, PendingOrder::parseClockDate("2026-03-03T08:30:00"));
  EXPECT_FALSE(PendingOrder::fromJson(json::Json::parse(R"({"amount":"5"})"))->billedAt);
}

TEST(PendingOrderPaymentTest, ClockDates) {
  const auto local = [](const char* text) { return time::toWallTime(*time::parseIso8601Local(text)); };
  EXPECT_EQ(PendingOrder::parseClockDate(" 2026-03-03 08:30:00 "), local("2026-03-03T08:30:00"));
  EXPECT_EQ(PendingOrder::parseClockDate("2026-03-03 junk"), local("2026-03-03"));
  EXPECT_EQ(PendingOrder::parseClockDate("2026-03-03"), local("2026-03-03"));
  EXPECT_FALSE(PendingOrder::parseClockDate("2026-03-3"));
  EXPECT_FALSE(PendingOrder::parseClockDate("not a date at all"));
  EXPECT_FALSE(PendingOrder::parseClockDate(std::nullopt));
}

}  // namespace
}  // namespace korvel::app
