#pragma once

// The page's start: the choices initState takes from the opener's parameters, and the loads
// of this folder (the account's recurring subscriptions, the home country of the
// direct-from-home choice) with the reaction to a payment left unfinished outside the app.
//
//   applyStartChoices(page);                        // initState, before the loads
//   loadRecurringSubscription(page.self());         // initState; again after a purchase

#include <memory>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SubscriptionPageState;

// The tariff, mode, method, trial and quantities the parameters ask for (the trial offer, the
// pending payment, the test drive's one-time choice, the upgrade, the locations).
void applyStartChoices(SubscriptionPageState& page);

// The account's gateway-managed recurring subscriptions that are active or past due: the first
// becomes _recurring, the first of the shared tier _sharedRecurring; then _recurringLoaded and
// the shared upgrade floor. The newest call wins (_recurringRequestToken); nothing is asked for
// a signed-out test drive (loaded with none).
toolkit::async::Task<void> loadRecurringSubscription(std::shared_ptr<SubscriptionPageState> page);

// After the first frame, with an onHomeDirectCommit and no test-drive context: the split home
// of the page's language becomes _purchaseHomeCountry while the page is current.
toolkit::async::Task<void> loadPurchaseHomeCountry(std::shared_ptr<SubscriptionPageState> page);

// A payment of kind "purchase" left unfinished outside the app: offers the website handoff
// (mounted, not busy, not held) and the binding rescue and pair downsell (reason "external").
void onExternalUnfinished(SubscriptionPageState& page);

}  // namespace korvel::app
