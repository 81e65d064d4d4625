#pragma once

// The subscription page's tariff: personal, shared or free, the switches between them, the
// free tab's eligibility and a tariff preselected by a pending referral invite.
//
//   setTariff(page, true, "checkout");              // the SHARED tab
//   selectFreeTariff(page);                         // the FREE tab
//   scheduleInvitePlan(page);                       // at the start of every standard build

#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"

namespace korvel::app {

// Whether the FREE tab may be offered.
bool freeChoiceEligible(const SubscriptionPageState& page);
// Selects the free tariff (paid settings stay) and loads the free-order catalogue.
void selectFreeTariff(SubscriptionPageState& page);
// Selects the personal (false) or shared (true) tariff and resets the paid form for it.
void setTariff(SubscriptionPageState& page, bool shared, const std::string& placement = "checkout");
// Leaves the free tariff for a paid one (a shared request becomes personal when the shared
// tariff may not be chosen); `target` names the control for analytics.
void freeUpsell(SubscriptionPageState& page, bool shared, const std::string& target);

// Opened without a pending payment, test-drive context, trial offer, automatic store purchase
// and upgrade quantity.
bool invitePlanContextFree(const SubscriptionPageState& page);
// Selects the free tariff for a pending "free" invite plan.
void maybeApplyInviteFree(SubscriptionPageState& page);
// When the page is opened without a fixed purchase context: reads the pending invite plan of a
// referral link and, when one arrives while the page is shown, takes it as the page's plan.
void startInvitePlanRead(SubscriptionPageState& page);
// Schedules, after the current frame, the shared tariff of a "shared" invite plan or of the
// shared tab the page was opened on; at most once per page.
void scheduleInvitePlan(SubscriptionPageState& page);
// An invite plan or the shared tab, and a linked promo code.
bool keepInvitePromo(const SubscriptionPageState& page);
// "trial", "zel", "upgrade", "other" or "new_vpn": the source of "paywall_shown".
std::string paywallSource(const SubscriptionPageState& page);

}  // namespace korvel::app
