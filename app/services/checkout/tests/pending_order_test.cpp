// The unpaid order as the change-location page reads it.

#include "app/services/checkout/pending_order.h"

#include <gtest/gtest.h>

#include "lib/json/reader.h"
#include "lib/time/local_time.h"

namespace korvel::app {
namespace {

// Numbers and texts are mixed on purpose: the id 812 is read as "812" and the term "12" as 12.
// Three locations and two split rules are sent, and one of each is incomplete.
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
  // The third location has only a city, so two remain, in the order they were sent.
  ASSERT_EQ(order->locations.size(), 2u) << "a location without a group is left out";
  EXPECT_EQ(order->locations[0].cityId, "ber");
  EXPECT_FALSE(order->locations[1].cityId) << "an empty city id reads as absent";
  ASSERT_TRUE(order->split);
  EXPECT_TRUE(order->split->homeDirect);
  ASSERT_EQ(order->split->rules.size(), 1u) << "a rule without a country is left out";
  EXPECT_EQ(order->split->rules[0].exitPackageId, "304");

  // Anything but an object gives no order at all, whereas an object with few members gives one
  // filled with defaults.
  EXPECT_FALSE(PendingOrder::fromJson(json::parse("[]").value()));
  const std::optional<PendingOrder> bare = PendingOrder::fromJson(json::parse(R"({"subscription": "true"})").value());
  ASSERT_TRUE(bare);
  // The text "true" is not converted, unlike the numbers in texts above.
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
  // The ids and the amount are kept as text whichever way they are sent: 77 gives "77" and 5.5
  // gives "5.5".
  EXPECT_EQ(order->serviceId, "77");
  EXPECT_EQ(order->amount, "5.5");
  EXPECT_EQ(order->currency, "EUR");
  EXPECT_EQ(order->location, "Paris");
  // The space between date and time is read like the "T" of the ISO form.
  EXPECT_EQ(order->dateBilled, PendingOrder::parseClockDate("2026-03-03T08:30:00"));
  EXPECT_FALSE(PendingOrder::fromJson(json::Json::parse(R"({"amount":"5"})"))->dateBilled);
}

TEST(PendingOrderPaymentTest, ClockDates) {
  // Builds the expected wall time in the machine's own zone, so the test does not depend on where
  // it runs. The text has to parse, as the result is used unchecked.
  const auto local = [](const char* text) { return time::toWallTime(*time::parseIso8601Local(text)); };
  EXPECT_EQ(PendingOrder::parseClockDate(" 2026-03-03 08:30:00 "), local("2026-03-03T08:30:00"));
  // When what follows the date is no time, the date alone counts and gives midnight.
  EXPECT_EQ(PendingOrder::parseClockDate("2026-03-03 junk"), local("2026-03-03"));
  EXPECT_EQ(PendingOrder::parseClockDate("2026-03-03"), local("2026-03-03"));
  // A day of one digit is refused: the date must fill its ten characters, and this one has nine.
  EXPECT_FALSE(PendingOrder::parseClockDate("2026-03-3"));
  EXPECT_FALSE(PendingOrder::parseClockDate("not a date at all"));
  EXPECT_FALSE(PendingOrder::parseClockDate(std::nullopt));
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

// For texts that hold an object: the optional is dereferenced without a test.
PendingOrder read(const char* text) { return *PendingOrder::fromJson(json::Json::parse(text)); }

// Unreadable numbers fall back to a default instead of failing the order: 0 for the term, none for
// the entry.
TEST(PendingOrderReadingTest, NumbersTiersAndEntries) {
  struct Case {
    const char* json;
    int termMonths;
    std::string vpnTier;
    std::optional<int> entryForExit;
  };
  // The entry must be a positive whole number: " 42 " gives 42, while 0, -3 and "4x" give none.
  // The term 99999999999 does not fit a 32-bit int, whose limit is 2147483647, and reads as 0
  // instead of a cut-off value; 1.5 is not rounded. A tier that is blank or absent reads as
  // "personal".
  const Case cases[] = {
      {R"({"term_months": 12, "entry_for_exit": " 42 "})", 12, "personal", 42},
      {R"({"term_months": "12", "vpn_tier": " shared ", "entry_for_exit": 7})", 12, "shared", 7},
      {R"({"term_months": "twelve", "vpn_tier": "   ", "entry_for_exit": 0})", 0, "personal", std::nullopt},
      {R"({"term_months": 1.5, "entry_for_exit": -3})", 0, "personal", std::nullopt},
      {R"({"term_months": null, "entry_for_exit": ""})", 0, "personal", std::nullopt},
      {R"({"term_months": 99999999999, "entry_for_exit": "4x"})", 0, "personal", std::nullopt},
      {R"({})", 0, "personal", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each text is printed on failure, as the cases have no names.
    const PendingOrder order = read(c.json);
    EXPECT_EQ(order.termMonths, c.termMonths) << c.json;
    EXPECT_EQ(order.vpnTier, c.vpnTier) << c.json;
    EXPECT_EQ(order.entryForExit, c.entryForExit) << c.json;
  }
}

TEST(PendingOrderReadingTest, TextsDatesAndTheLastFailure) {
  const PendingOrder order = read(R"({"pricing_id": 31, "billing_mode": "one_time", "date_due": "2026-04-01",
      "date_billed": "2026-03-01T14:30:00Z",
      "last_failure": {"reason": " method_unavailable ", "detail_reason": 5, "recovery_action": "pick"}})");
  EXPECT_EQ(order.pricingId, "31");
  EXPECT_EQ(order.billingMode, "one_time");
  EXPECT_EQ(order.dateDue, PendingOrder::parseClockDate("2026-04-01"));
  // Checks only that a date was read, not which wall time it gives.
  EXPECT_TRUE(order.dateBilled) << "an ISO date-time with a zone";
  ASSERT_TRUE(order.lastFailure);
  EXPECT_EQ(order.lastFailure->reason, "method_unavailable");
  // The number 5 is not turned into "5" here, although pricing_id 31 above does become "31".
  EXPECT_EQ(order.lastFailure->detailReason, "") << "a detail that is not a text";

  EXPECT_FALSE(read(R"({"last_failure": "declined"})").lastFailure) << "a failure that is no object";
  // Month and day need two digits, so this gives no date, while extra characters after a full date
  // in the next check are ignored.
  EXPECT_FALSE(read(R"({"date_billed": "2025-3-1"})").dateBilled);
  EXPECT_EQ(read(R"({"date_billed": "2025-03-01xyz"})").dateBilled, PendingOrder::parseClockDate("2025-03-01"));
}

TEST(PendingOrderReadingTest, RecoveryHints) {
  struct Case {
    std::string reason;
    std::string detail;
    std::optional<std::string> key;
  };
  // "method_unavailable" is looked for in both fields and wins even when the detail says
  // "confirmation_expired". An expired confirmation counts only as the detail: as the reason
  // alone, in the fifth row, it gives no key.
  const Case cases[] = {
      {"declined", "method_unavailable", "pending_payment_method_unavailable"},
      {"method_unavailable", "", "pending_payment_method_unavailable"},
      {"method_unavailable", "confirmation_expired", "pending_payment_method_unavailable"},
      {"declined", "confirmation_expired", "pending_payment_confirmation_expired"},
      {"confirmation_expired", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((PendingPaymentFailure{.reason = c.reason, .detailReason = c.detail}.recoveryMessageKey()), c.key)
        << c.reason << "/" << c.detail;
  }
}

TEST(PendingOrderReadingTest, TheCopyForAnEntryKeepsEverythingElse) {
  const PendingOrder order = read(R"({"invoice_id": "5", "amount": "3.00", "locations": [{"group_id": "de"}],
                                      "last_failure": {"reason": "x"}})");
  const PendingOrder copy = order.withEntryForExit(77);
  EXPECT_EQ(copy.entryForExit, 77);
  // Puts back the one field that was meant to change, so that a single comparison covers all the
  // others, including the locations and the last failure.
  PendingOrder back = copy;
  back.entryForExit = order.entryForExit;
  EXPECT_EQ(back, order);
  EXPECT_FALSE(order.entryForExit) << "the original is unchanged";
}

}  // namespace
}  // namespace korvel::app
