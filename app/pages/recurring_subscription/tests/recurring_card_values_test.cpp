// What a subscription card shows and offers, decided from the page's state: the action
// controls in their order under each condition, the title, the method label, the status
// line, the prices that follow a chosen quantity, which subscriptions count as shared, and
// the free places the page counts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "app/pages/recurring_subscription/view/recurring_card_values.h"
#include "lib/json/json.h"

namespace korvel::app::recurring_page {
namespace {

// Builds subscriptions from small JSON objects and page states by hand, then compares what the
// card functions answer with fixed expectations; no widget, network or clock takes part. Fields
// left out of the JSON take whatever `fromJson` gives them, so many expectations rest on those
// defaults too. `sub` dereferences the parsed result without a check, so the JSON passed to it
// must be one that `fromJson` accepts. Each test makes its own page state, because the answers
// depend on its web checkout flag, chosen quantities, shared slots and subscription list as well
// as on the subscription.
RecurringSubscription sub(json::Json fields) { return *RecurringSubscription::fromJson(fields); }

// Reduces the controls to their element keys in the order the card would show them. Comparing the
// whole vector therefore fails on a missing control, an extra one or a changed order.
std::vector<std::string> controlKeys(const RecurringSubscriptionPageState& page, const RecurringSubscription& s) {
  std::vector<std::string> keys;
  for (const CardControl& c : cardControls(page, s)) keys.push_back(c.elementKey);
  return keys;
}

TEST(RecurringCardValuesTest, ActionControlsFollowTheirConditions) {
  using Keys = std::vector<std::string>;
  struct Case {
    const char* name;
    json::Json fields;
    bool webCheckout;
    Keys expected;
  };
  // Neighbouring rows mostly differ in one condition, so a failing pair points at the rule. A
  // pending order loses pay-again without web checkout but keeps its close control. A cancelled
  // one with service 5 offers a renewal payment until `can_resume` is set, when resume takes that
  // place. With a store in `managed_by`, `can_cancel` brings no cancel control, and without a
  // `manage_url` nothing is left.
  const std::vector<Case> cases = {
      {"active gateway", {{"id", 1}, {"status", "active"}, {"can_cancel", true}}, true, Keys{"recurring-cancel-1"}},
      {"pending gateway", {{"id", 1}, {"status", "pending"}, {"can_cancel", true}}, true,
       Keys{"recurring-pay-again-1", "recurring-close-pending-1"}},
      {"pending without web checkout", {{"id", 1}, {"status", "pending"}, {"can_cancel", true}}, false,
       Keys{"recurring-close-pending-1"}},
      {"pending and authorised", {{"id", 1}, {"status", "pending"}, {"awaiting_confirmation", true}, {"can_cancel", true}},
       true, Keys{"recurring-close-pending-1"}},
      {"cancelled, renewable", {{"id", 1}, {"status", "canceled"}, {"service_id", 5}}, true, Keys{"recurring-pay-renewal-1"}},
      {"cancelled, resumable", {{"id", 1}, {"status", "canceled"}, {"service_id", 5}, {"can_resume", true}}, true,
       Keys{"recurring-resume-1"}},
      {"paypal resume without web checkout", {{"id", 1}, {"status", "canceled"}, {"provider", "paypal"}, {"can_resume", true}},
       false, Keys{"recurring-resume-unavailable-1"}},
      {"other resume without web checkout", {{"id", 1}, {"status", "canceled"}, {"provider", "stripe"}, {"can_resume", true}},
       false, Keys{"recurring-resume-1"}},
      {"rebind and renewal payment",
       {{"id", 1}, {"status", "past_due"}, {"provider", "payssion"}, {"resubscribe_required", true}, {"service_id", 5},
        {"can_pay_renewal", true}, {"can_cancel", true}},
       true, Keys{"recurring-reconfirm-1", "recurring-pay-renewal-1", "recurring-cancel-1"}},
      {"store with a page", {{"id", 1}, {"status", "active"}, {"managed_by", "google"}, {"provider", "google"},
                             {"manage_url", "https://p.example"}, {"can_cancel", true}},
       true, Keys{"recurring-store-manage-google"}},
      {"store without a page", {{"id", 1}, {"status", "active"}, {"managed_by", "apple"}, {"can_cancel", true}}, true, Keys{}},
  };
  for (const Case& c : cases) {
    // A new state for each row, so that nothing set for one row reaches the next.
    RecurringSubscriptionPageState page;
    page._webCheckoutAllowed = c.webCheckout;
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the streamed name
    // tells which row it was.
    EXPECT_EQ(controlKeys(page, sub(c.fields)), c.expected) << c.name;
  }
}

TEST(RecurringCardValuesTest, AChosenQuantityReplacesPayAgainByApplyAndRepricesTheOrder) {
  RecurringSubscriptionPageState page;
  page._webCheckoutAllowed = true;
  // The amounts agree with each other: 2 places at 4.5 make the total of 9. The price for 3 is
  // then 3 × 4.5 = 13.5, whichever of the two amounts it is worked out from.
  const RecurringSubscription s =
      sub({{"id", 4}, {"status", "pending"}, {"quantity", 2}, {"unit_amount", 4.5}, {"total_amount", 9}, {"can_change_quantity", true}});
  // Choices are keyed by subscription id, so the key has to be the 4 given above.
  page._quantityChoices[4] = 3;
  EXPECT_EQ(controlKeys(page, s), std::vector<std::string>{"recurring-apply-quantity-4"});
  EXPECT_DOUBLE_EQ(chosenTotal(page, s), 13.5);
  // The entry stays in the map but equals the subscription's own quantity, which counts as no
  // change: pay-again returns and the total is 9 again.
  page._quantityChoices[4] = 2;
  EXPECT_EQ(controlKeys(page, s), std::vector<std::string>{"recurring-pay-again-4"});
  EXPECT_DOUBLE_EQ(chosenTotal(page, s), 9);

  const RecurringSubscription noTotal = sub({{"quantity", 3}, {"unit_amount", 4.5}, {"total_amount", 0}});
  EXPECT_DOUBLE_EQ(unitPrice(noTotal), 4.5) << "without a total the unit amount stands";
  // A total above zero wins over the unit amount: 10 / 4 = 2.5, although `unit_amount` says 1.
  EXPECT_DOUBLE_EQ(unitPrice(sub({{"quantity", 4}, {"unit_amount", 1}, {"total_amount", 10}})), 2.5);
}

TEST(RecurringCardValuesTest, TitlesAndMethodLabels) {
  struct Case {
    json::Json fields;
    const char* title;
    const char* method;
    // True when `method` is a translation key to look up, false when it is text to show as it
    // stands, such as a brand name or the unknown method "wire".
    bool translated;
  };
  // Several rows meet more than one condition and so fix which comes first. A store outranks the
  // payment method "x", and a trial that is set to end has its own title ahead of the plain trial
  // one. An expired subscription shares the cancelled title.
  const std::vector<Case> cases = {
      {{{"managed_by", "apple"}}, "recurring_store_apple", "App Store", false},
      {{{"managed_by", "google"}, {"payment_method", "x"}}, "recurring_store_google", "Google Play", false},
      {{{"on_trial", true}, {"cancel_at_period_end", true}, {"payment_method", "stripe_card"}}, "recurring_trial_canceled_title",
       "checkout_method_card", true},
      {{{"on_trial", true}, {"payment_method", "googlepay"}}, "recurring_trial_title", "Google Pay", false},
      {{{"status", "expired"}, {"payment_method", "payssion_card_ru"}}, "recurring_canceled_title", "checkout_method_card_ru", true},
      {{{"status", "pending"}, {"payment_method", "cryptomus"}}, "recurring_pending_title", "checkout_method_crypto", true},
      {{{"status", "active"}, {"payment_method", "payssion_sbp_ru"}}, "recurring_title", "checkout_method_sbp", true},
      {{{"status", "active"}, {"payment_method", "wire"}}, "recurring_title", "wire", false},
  };
  for (const Case& c : cases) {
    const RecurringSubscription s = sub(c.fields);
    // Rows have no name here, so the dumped fields identify the one that failed.
    EXPECT_EQ(titleKey(s), c.title) << c.fields.dump();
    EXPECT_EQ(methodLabel(s).text, c.method) << c.fields.dump();
    EXPECT_EQ(methodLabel(s).translate, c.translated) << c.fields.dump();
  }
  EXPECT_EQ(titleTone(sub({{"status", "canceled"}})), TitleTone::orange);
  EXPECT_EQ(titleTone(sub({{"status", "pending"}})), TitleTone::secondary);
}

TEST(RecurringCardValuesTest, StatusLines) {
  struct Case {
    json::Json fields;
    // Empty means that the card shows no status line at all.
    std::optional<std::string> key;
    StatusTone tone;
  };
  // One date serves all rows, since the test compares only the key and the tone and never the
  // formatted date.
  const json::Json end = "2027-03-01T10:00:00Z";
  // The same end date reads differently by state: active alone renews on it, with
  // `cancel_at_period_end` it ends on it, and on trial it is the trial's end. The fifth row has no
  // `trial_until`, so the period end stands in for it. An active subscription without a date gets
  // no line.
  const std::vector<Case> cases = {
      {{{"status", "pending"}, {"awaiting_confirmation", true}}, "recurring_status_authorized", StatusTone::secondary},
      {{{"status", "pending"}}, "recurring_status_pending", StatusTone::secondary},
      {{{"status", "past_due"}}, "recurring_status_past_due", StatusTone::orange},
      {{{"status", "active"}, {"on_trial", true}, {"trial_until", end}, {"cancel_at_period_end", true}}, "recurring_trial_canceled_on",
       StatusTone::secondary},
      {{{"status", "active"}, {"on_trial", true}, {"current_period_end", end}}, "recurring_trial_until", StatusTone::orange},
      {{{"status", "active"}, {"current_period_end", end}, {"cancel_at_period_end", true}}, "recurring_ends_on", StatusTone::orange},
      {{{"status", "active"}, {"current_period_end", end}}, "recurring_renews_on", StatusTone::secondary},
      {{{"status", "active"}}, std::nullopt, StatusTone::secondary},
  };
  for (const Case& c : cases) {
    const std::optional<StatusLine> line = statusLine(sub(c.fields));
    // ASSERT, because both optionals are dereferenced below. Once past it they are either both
    // filled or both empty, and the empty pair is skipped.
    ASSERT_EQ(line.has_value(), c.key.has_value()) << c.fields.dump();
    if (!line) continue;
    EXPECT_EQ(line->key, *c.key);
    EXPECT_EQ(line->tone, c.tone) << c.fields.dump();
  }
}

TEST(RecurringCardValuesTest, SharedSubscriptionsAndFreePlaces) {
  RecurringSubscriptionPageState page;
  // The two sources are found in different ways. The gateway one names subscription 2 by
  // `recurring_id`, while the Apple one carries id 0 and can only be matched by its store and its
  // quantity of 4.
  page._sharedSlots = SubscriptionSlots::fromJson(json::Json::parse(R"({"quantity": 6, "available": 3, "sources": [
      {"managed_by": "gateway", "recurring_id": 2, "quantity": 2, "free": 1, "vpn_tier": "shared"},
      {"managed_by": "apple", "recurring_id": 0, "quantity": 4, "free": 0, "vpn_tier": "shared"}]})"));
  page._subscriptions = {sub({{"id", 1}, {"status", "active"}, {"free_slots", 2}}),
                         sub({{"id", 2}, {"status", "active"}, {"free_slots", 1}}),
                         sub({{"id", 3}, {"status", "active"}, {"vpn_tier", "personal"}})};
  EXPECT_FALSE(page._isShared(page._subscriptions[0]));
  EXPECT_TRUE(page._isShared(page._subscriptions[1])) << "a shared source names it";
  EXPECT_FALSE(page._isShared(page._subscriptions[2])) << "its own tier decides";
  // Subscription 1 adds 2 personal places and subscription 3 none. The shared place of
  // subscription 2 is already within the 3 available, so max(3, 1) = 3 is added and the sum is 5;
  // adding both would count that place twice and give 6.
  EXPECT_EQ(page._totalAvailableSlots(), 5) << "2 personal free, then the larger of 3 available and 1 shared free";

  // Store subscriptions: one of the store without a tier is the shared one; two alike are not.
  page._subscriptions = {sub({{"id", 5}, {"managed_by", "apple"}, {"quantity", 4}})};
  EXPECT_TRUE(page._isShared(page._subscriptions[0]));
  // The list is replaced, not just the argument, because the answer for a store subscription
  // depends on the others of the same store on the page.
  page._subscriptions = {sub({{"id", 5}, {"managed_by", "apple"}, {"quantity", 4}}),
                         sub({{"id", 6}, {"managed_by", "apple"}, {"quantity", 1}})};
  EXPECT_TRUE(page._isShared(page._subscriptions[0])) << "the one whose quantity a shared source has";
  EXPECT_FALSE(page._isShared(page._subscriptions[1]));
  page._subscriptions = {sub({{"id", 5}, {"managed_by", "apple"}, {"quantity", 4}}),
                         sub({{"id", 6}, {"managed_by", "apple"}, {"quantity", 4}})};
  EXPECT_FALSE(page._isShared(page._subscriptions[0])) << "two alike cannot be told apart";
  // This one is not in the page's list; the sources above are only of the gateway and Apple, so
  // Google finds no match.
  EXPECT_FALSE(page._isShared(sub({{"id", 7}, {"managed_by", "google"}}))) << "no shared source of that store";
}

TEST(RecurringCardValuesTest, ResumeIsAllowedWithWebCheckoutOrForAnythingButPayPal) {
  // Web checkout is left untouched at first: the first expectation relies on a new state starting
  // with it off.
  RecurringSubscriptionPageState page;
  EXPECT_FALSE(page._resumeAllowed(sub({{"provider", "paypal"}})));
  EXPECT_TRUE(page._resumeAllowed(sub({{"provider", "stripe"}})));
  page._webCheckoutAllowed = true;
  EXPECT_TRUE(page._resumeAllowed(sub({{"provider", "paypal"}})));
}

}  // namespace
}  // namespace korvel::app::recurring_page
