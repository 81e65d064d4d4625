// The recurring subscription model read from the backend's objects, and the getters the pages
// decide with: running or finished, the service a renewal pays for, whether the page offers a
// renewal payment and whether the gateway wants the payment confirmed again.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/services/checkout/recurring/recurring_subscription.h"
#include "app/utils/dates/service_dates.h"

namespace korvel::app {
namespace {

// The text must be valid JSON and hold an object: parse throws on malformed text, and any other
// value leaves the optional empty, with nothing to dereference. The refused array below is
// therefore passed to fromJson directly.
RecurringSubscription read(const char* text) { return *RecurringSubscription::fromJson(json::Json::parse(text)); }

// The array and the empty object mark the border of what is accepted: a value of the wrong kind is
// refused, an object without a single key is not.
TEST(RecurringSubscriptionTest, AnEmptyObjectTakesEveryDefault) {
  EXPECT_FALSE(RecurringSubscription::fromJson(json::Json::array()).has_value());
  const RecurringSubscription s = read("{}");
  EXPECT_EQ(s.id, 0);
  EXPECT_EQ(s.status, "");
  // This default and "gateway" below come from the fallback arguments in fromJson, which overwrite
  // the struct's initial values, so these checks notice when one of the two is dropped there.
  EXPECT_EQ(s.currency, "USD");
  EXPECT_EQ(s.managedBy, "gateway");
  EXPECT_EQ(s.vpnTier, "");
  EXPECT_FALSE(s.manageUrl.has_value());
  EXPECT_FALSE(s.currentPeriodEnd.has_value());
  EXPECT_FALSE(s.trialUntil.has_value());
  EXPECT_TRUE(s.serviceIds.empty());
  // The flags are joined into one expectation: a single true fails it, though the failure does not
  // say which one it was.
  EXPECT_FALSE(s.cancelAtPeriodEnd || s.canResume || s.canCancel || s.onTrial || s.canPayRenewal);
  EXPECT_FALSE(s.isActive());
  EXPECT_FALSE(s.isEndedOrCanceled());
  // With no service id of any kind the effective id is 0, and that alone rules out a renewal
  // payment.
  EXPECT_FALSE(s.canPayOrRenew());
}

// Each row holds only the keys it is about, so every other field keeps its default and cannot
// influence the check.
TEST(RecurringSubscriptionTest, ReadsNumbersTextsFlagsAndDatesByTheirRules) {
  struct Case {
    const char* name;
    const char* json;
    // A function per row, because the rows look at different fields of different types and a
    // single expected value could not cover them.
    std::function<void(const RecurringSubscription&)> check;
  };
  // The first rows pin the integer rule from three sides: "3" is 3, while "three" and the real 3.0
  // are 0. Amounts follow the real rule instead, so the text "4.99" is 4.99. A list sent as one
  // text, "5,7", is not split and leaves serviceIds empty.
  const std::vector<Case> cases = {
      {"quantity as text", R"({"quantity": "3"})", [](const auto& s) { EXPECT_EQ(s.quantity, 3); }},
      {"quantity as a word", R"({"quantity": "three"})", [](const auto& s) { EXPECT_EQ(s.quantity, 0); }},
      {"quantity as a real", R"({"quantity": 3.0})", [](const auto& s) { EXPECT_EQ(s.quantity, 0); }},
      {"id as text", R"({"id": "12"})", [](const auto& s) { EXPECT_EQ(s.id, 12); }},
      {"unit amount as text", R"({"unit_amount": "4.99"})", [](const auto& s) { EXPECT_DOUBLE_EQ(s.unitAmount, 4.99); }},
      {"total amount", R"({"total_amount": 14.97})", [](const auto& s) { EXPECT_DOUBLE_EQ(s.totalAmount, 14.97); }},
      {"service ids", R"({"service_ids": [5, "7", null, "x"]})",
       [](const auto& s) { EXPECT_EQ(s.serviceIds, (std::vector<std::int64_t>{5, 7, 0, 0})); }},
      {"service ids as one text", R"({"service_ids": "5,7"})", [](const auto& s) { EXPECT_TRUE(s.serviceIds.empty()); }},
      {"flag as text", R"({"cancel_at_period_end": "true"})", [](const auto& s) { EXPECT_FALSE(s.cancelAtPeriodEnd); }},
      {"flag as one", R"({"can_resume": 1})", [](const auto& s) { EXPECT_FALSE(s.canResume); }},
      {"flag true", R"({"can_cancel": true})", [](const auto& s) { EXPECT_TRUE(s.canCancel); }},
      {"empty date", R"({"current_period_end": ""})", [](const auto& s) { EXPECT_FALSE(s.currentPeriodEnd); }},
      {"word as date", R"({"current_period_end": "soon"})", [](const auto& s) { EXPECT_FALSE(s.currentPeriodEnd); }},
      {"zoned date", R"({"current_period_end": "2027-03-01T10:00:00Z"})",
       [](const auto& s) { EXPECT_EQ(s.currentPeriodEnd, parseServiceDate("2027-03-01T10:00:00Z")); }},
      {"managed by null", R"({"managed_by": null})", [](const auto& s) { EXPECT_EQ(s.managedBy, "gateway"); }},
      {"managed by empty", R"({"managed_by": ""})",
       [](const auto& s) {
         EXPECT_EQ(s.managedBy, "");
         // The kept empty text has a consequence: it differs from "gateway", so the subscription
         // counts as store managed, while a null managed_by in the row above does not.
         EXPECT_TRUE(s.isStoreManaged());
       }},
      {"currency", R"({"currency": "EUR"})", [](const auto& s) { EXPECT_EQ(s.currency, "EUR"); }},
      {"manage url", R"({"manage_url": "https://store.example/manage"})",
       [](const auto& s) { EXPECT_EQ(s.manageUrl, std::optional<std::string>("https://store.example/manage")); }},
      {"every other field", R"({"provider": "paypal", "payment_method": "stripe_card", "term_months": 12,
          "pending_quantity": 4, "used_slots": 2, "can_change_quantity": true, "awaiting_confirmation": true,
          "reference": "R-9", "free_slots": 1, "on_trial": true, "trial_until": "2027-01-02", "vpn_tier": "shared",
          "renewal_service_id": "8", "resubscribe_charge_now": true, "access_until": "2027-02-01 12:00"})",
       [](const auto& s) {
         EXPECT_EQ(s.provider, "paypal");
         EXPECT_EQ(s.paymentMethod, "stripe_card");
         // The numbers in this row all differ (12, 4, 2, 1 and 8), so a key read into the wrong
         // field shows up as a wrong value.
         EXPECT_EQ(s.termMonths, 12);
         EXPECT_EQ(s.pendingQuantity, 4);
         EXPECT_EQ(s.usedSlots, 2);
         EXPECT_TRUE(s.canChangeQuantity);
         EXPECT_TRUE(s.awaitingConfirmation);
         EXPECT_EQ(s.reference, "R-9");
         EXPECT_EQ(s.freeSlots, 1);
         EXPECT_TRUE(s.onTrial);
         // Only the presence of a date is checked here and for accessUntil; neither text names a
         // zone, so the instant would depend on the local one.
         EXPECT_TRUE(s.trialUntil.has_value());
         EXPECT_EQ(s.vpnTier, "shared");
         EXPECT_EQ(s.renewalServiceId, 8);
         EXPECT_TRUE(s.resubscribeChargeNow);
         // The text "2027-02-01 12:00" has a space in place of the T and no seconds, and has to be
         // read all the same.
         EXPECT_TRUE(s.accessUntil.has_value());
       }},
  };
  for (const Case& c : cases) {
    // The expectations inside the checks carry no row name; the trace adds it to any failure they
    // report.
    SCOPED_TRACE(c.name);
    c.check(read(c.json));
  }
}

// The two getters are not opposites: "pending" and "paused" are neither active nor finished, so
// each row states both answers. "Active" with a capital is neither as well, which pins the exact
// comparison.
TEST(RecurringSubscriptionTest, StatusesAreComparedExactly) {
  struct Case {
    const char* status;
    bool active;
    bool finished;
  };
  for (const Case& c : std::vector<Case>{{"active", true, false},
                                         {"past_due", true, false},
                                         {"pending", false, false},
                                         {"ended", false, true},
                                         {"canceled", false, true},
                                         {"cancelled", false, true},
                                         {"expired", false, true},
                                         {"Active", false, false},
                                         {"paused", false, false}}) {
    // Built directly, without JSON, because both getters read nothing but status.
    RecurringSubscription s;
    s.status = c.status;
    EXPECT_EQ(s.isActive(), c.active) << c.status;
    EXPECT_EQ(s.isEndedOrCanceled(), c.finished) << c.status;
  }
}

// Checks the chosen service and the decision together, since a chosen id of 0 or less blocks the
// payment.
TEST(RecurringSubscriptionTest, RenewalServiceAndPayOrRenew) {
  struct Case {
    const char* name;
    const char* json;
    std::int64_t renewalService;
    bool canPayOrRenew;
  };
  // The first rows walk down the order of sources: 4 wins over 5, 5 over the listed 6, and 6 is
  // taken when only the list is left. In the list [0, 9] the 0 is taken without a look at 9, and
  // it blocks the payment despite can_pay_renewal. The store row still names service 5 but allows
  // no payment. The canceled rows do not set can_pay_renewal, so the end of the subscription alone
  // allows the payment, and can_resume takes it away again.
  const std::vector<Case> cases = {
      {"renewal service first", R"({"renewal_service_id": 4, "service_id": 5, "can_pay_renewal": true})", 4, true},
      {"then the main service", R"({"service_id": 5, "service_ids": [6], "can_pay_renewal": true})", 5, true},
      {"then the first listed", R"({"service_ids": [6, 7], "can_pay_renewal": true})", 6, true},
      {"a listed zero", R"({"service_ids": [0, 9], "can_pay_renewal": true})", 0, false},
      {"nothing to renew", R"({"can_pay_renewal": true})", 0, false},
      {"store managed", R"({"managed_by": "apple", "service_id": 5, "can_pay_renewal": true})", 5, false},
      {"cancelled, not resumable", R"({"status": "canceled", "service_id": 5})", 5, true},
      {"cancelled, resumable", R"({"status": "canceled", "service_id": 5, "can_resume": true})", 5, false},
      {"active without leave", R"({"status": "active", "service_id": 5})", 5, false},
  };
  for (const Case& c : cases) {
    const RecurringSubscription s = read(c.json);
    EXPECT_EQ(s.effectiveRenewalServiceId(), c.renewalService) << c.name;
    EXPECT_EQ(s.canPayOrRenew(), c.canPayOrRenew) << c.name;
  }
}

TEST(RecurringSubscriptionTest, NeedsPaymentConfirmationOnlyWhileAPayssionRebindIsOpen) {
  struct Case {
    const char* name;
    // The keys to replace in the base object; an empty object leaves the base as it is.
    json::Json changes;
    bool expected;
  };
  // Every condition of needsPaymentConfirmation holds for this object. Each row changes at most
  // one key, so an expected false can be traced to exactly one condition.
  const json::Json base = {{"resubscribe_required", true}, {"provider", "payssion"}, {"managed_by", "gateway"},
                           {"status", "past_due"}, {"resubscribe_state", ""}};
  const std::vector<Case> cases = {
      {"open rebind", json::Json::object(), true},
      {"active", {{"status", "active"}}, true},
      {"needed", {{"resubscribe_state", "needed"}}, true},
      {"started", {{"resubscribe_state", "started"}}, true},
      {"done", {{"resubscribe_state", "done"}}, false},
      {"not required", {{"resubscribe_required", false}}, false},
      {"paypal", {{"provider", "paypal"}}, false},
      {"store managed", {{"managed_by", "apple"}}, false},
      {"pending", {{"status", "pending"}}, false},
      {"cancelled", {{"status", "canceled"}}, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row; updating the base itself would carry one row's change into the
    // next.
    json::Json value = base;
    // update replaces the keys that changes names and keeps the others, so {"status": "pending"}
    // still has the open payssion rebind and fails only because the subscription is not active.
    value.update(c.changes);
    EXPECT_EQ(RecurringSubscription::fromJson(value)->needsPaymentConfirmation(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
