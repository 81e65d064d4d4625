#pragma once

// The controls of the in-app checkout form and what their taps do: the payment-mode toggle,
// the method grid (shared with the full-screen trial checkout), the crypto-only note with its
// pay-once action, the subscription quantity, and the recurring-management button. Every
// action changes the page in one rebuild so that the form and the action bar agree.
//
//   children.push_back(buildWebModeToggle(page, context));
//   children.push_back(buildWebMethodGrid(page, context));

#include <string>

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

// One-time (key "purchase-mode-one-time") and auto-renewal (key "web-tab-subscribe").
toolkit::ui::WidgetPtr buildWebModeToggle(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// CheckoutMethodGrid of webMethods, degraded ones marked, subtitles for a Russian checkout.
toolkit::ui::WidgetPtr buildWebMethodGrid(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// CryptoOnlyNote (key "crypto-only-note"); its pay-once action only in auto-renewal mode.
// Records "trial_offer_shown" once per page while an inline trial offer is set.
toolkit::ui::WidgetPtr buildCryptoOnlyNote(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// The mode tabs: nothing while busy; else the mode, a method of the mode's table, the degraded
// default avoided and the linked promo kept in step. `recurring` true is the auto-renewal tab.
void chooseWebMode(SubscriptionPageState& page, bool recurring);
// A method tile: selects it (the user's pick), clears a gateway-unavailable state and the
// crypto prompt, applies the RU fast-payment default.
void pickWebMethod(SubscriptionPageState& page, const std::string& methodId);
// The crypto-only note's pay-once: one-time with the crypto gateway (nothing while busy).
void payOnceWithCrypto(SubscriptionPageState& page);
// The quantity selector: the value, raised to the web minimum.
void changeWebQuantity(SubscriptionPageState& page, int quantity);
// Pushes the recurring-subscription page; reloads the recurring subscriptions when it closes.
void openRecurringManagement(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// Shared tariff, web route, auto-renewal, shared seats renew and a shared recurring
// subscription already exists.
bool sharedGatewayAnother(const SubscriptionPageState& page);
// The gateway checkout was touched or is in flight (busy, a term, mode or method picked, a
// promo code typed or applied, a one-time count chosen).
bool gatewayCheckoutTouchedOrInFlight(const SubscriptionPageState& page);
// The gateway trial checkout is a Russian one: with a trial country known, whether it is
// "RU"; else unless the method is "stripe_applepay".
bool isRuGatewayCheckout(const SubscriptionPageState& page);

}  // namespace korvel::app
