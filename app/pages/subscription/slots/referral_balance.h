#pragma once

// Paying part of a one-time USD order from the account's referral balance.
//
//   startReferralBalanceLoad(page);                 // initState; again after failed orders
//   if (referralEligible(page)) ... the referral switch ...
//   double paid = referralApplied(page);            // sent with the order when above 0

#include <memory>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Loads the spendable balance into _referralBalance (0 when the summary fails or cannot be
// spent); dropped when the scope or the account revision changed meanwhile.
toolkit::async::Task<void> loadReferralBonus(std::shared_ptr<SubscriptionPageState> page);
void startReferralBalanceLoad(SubscriptionPageState& page);

// 0 without a selected plan; a valid promo quote's total; else the plan price times the
// one-time count.
double referralTotal(const SubscriptionPageState& page);
// One-time, not paying a pending invoice, the plan in exactly "USD" and a total above 0.
bool referralEligible(const SubscriptionPageState& page);
// The part of referralTotal paid from the balance while eligible and chosen.
double referralApplied(const SubscriptionPageState& page);

}  // namespace korvel::app
