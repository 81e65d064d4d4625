// The recurring subscription model read leniently from the backend's objects, and when the
// gateway waits for the payment to be confirmed again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/checkout/recurring/recurring_subscription.h"

namespace korvel::app {
namespace {

TEST(RecurringSubscriptionTest, ReadsLenientlyWithItsDefaults) {
  EXPECT_FALSE(RecurringSubscription::fromJson(json::Json::array()).has_value());
  EXPECT_FALSE(RecurringSubscription::fromJson(json::Json(3)).has_value());

  const RecurringSubscription empty = *RecurringSubscription::fromJson(json::Json::object());
  EXPECT_EQ(empty.id, 0);
  EXPECT_EQ(empty.managedBy, "gateway");
  EXPECT_EQ(empty.currency, "USD");
  EXPECT_EQ(empty.serviceId, 0);
  EXPECT_FALSE(empty.accessUntil.has_value());

  const RecurringSubscription read = *RecurringSubscription::fromJson(json::Json::parse(R"({
    "id": "12", "status": "past_due", "managed_by": "apple", "service_id": 5, "renewal_service_id": "6",
    "service_ids": [5, "6", null, "x", 7.0], "total_amount": 4, "currency": "", "term_months": "12",
    "can_pay_renewal": "1", "resubscribe_charge_now": 1, "resubscribe_charge_at": "nonsense",
    "access_until": "2027-02-01 12:00"})"));
  EXPECT_EQ(read.id, 12);
  EXPECT_EQ(read.managedBy, "apple");
  EXPECT_EQ(read.renewalServiceId, 6);
  EXPECT_EQ(read.serviceIds, (std::vector<std::int64_t>{5, 6, 7}));
  EXPECT_DOUBLE_EQ(read.totalAmount, 4.0);
  EXPECT_EQ(read.currency, "USD") << "an empty currency takes the default";
  EXPECT_EQ(read.termMonths, 12);
  EXPECT_TRUE(read.canPayRenewal);
  EXPECT_TRUE(read.resubscribeChargeNow);
  EXPECT_FALSE(read.resubscribeChargeAt.has_value()) << "an unreadable date is none";
  EXPECT_TRUE(read.accessUntil.has_value()) << "a blank may stand for the T";
}

TEST(RecurringSubscriptionTest, NeedsPaymentConfirmationOnlyWhileAPayssionRebindIsOpen) {
  struct Case {
    const char* name;
    json::Json changes;
    bool expected;
  };
  const json::Json base = {{"resubscribe_required", true}, {"provider", "payssion"}, {"managed_by", "gateway"},
                           {"status", "past_due"}, {"resubscribe_state", ""}};
  const std::vector<Case> cases = {
      {"open rebind", json::Json::object(), true},
      {"active", {{"status", "active"}}, true},
      {"needed", {{"resubscribe_state", "needed"}}, true},
      {"started", {{"resubscribe_state", "started"}}, true},
      {"done", {{"resubscribe_state", "done"}}, false},
      {"not required", {{"resubscribe_required", false}}, false},
      {"other provider", {{"provider", "stripe"}}, false},
      {"store managed", {{"managed_by", "apple"}}, false},
      {"cancelled", {{"status", "canceled"}}, false},
  };
  for (const Case& c : cases) {
    json::Json value = base;
    value.update(c.changes);
    EXPECT_EQ(RecurringSubscription::fromJson(value)->needsPaymentConfirmation(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
