#pragma once

// Leaving a held checkout: the recovery view's "back".
//
//   releaseCheckoutHold(page);

namespace korvel::app {

class SubscriptionPageState;

// Only while the page is current and the checkout held: records ui_action
// "checkout_recovery_back" {method}, clears the hold and its method, offers the website
// handoff and shows "checkout_recovery_retry_note" as information (no stamp).
void releaseCheckoutHold(SubscriptionPageState& page);

}  // namespace korvel::app
