#pragma once

// How many locations, seats or one-time places an order of the subscription page takes: the
// bounds of the subscription quantity, the seats a shared plan sells, the one-time count and
// whether the user may change it. Pure getters of the page state; the store limits follow the
// installed store's offers for the selected store product (none without a store plug-in: 1).
//
//   int least = webMinimumQuantity(page);           // the quantity selector's minimum
//   int places = oneTimeCount(page);                // places of a one-time order
//   if (oneTimeStepperAllowed(page)) ... the one-time stepper ...

#include <optional>

#include "app/models/vpn_package_model.h"
#include "app/pages/subscription/state/subscription_page_state.h"

namespace korvel::app {

// The most locations or seats of one order.
inline constexpr int kMaxOrderQuantity = 20;

// The page's location count clamped to 1..20.
int newLocationCount(const SubscriptionPageState& page);
// The seats of the store shared subscription being upgraded; none on the web route (always
// here).
std::optional<int> sharedUpgradeFrom(const SubscriptionPageState& page);
// The upgrade base (shared: sharedUpgradeFrom; personal: _upgradeFromQuantity; 0 without one)
// plus newLocationCount, clamped to 1..20.
int minimumPurchaseQuantity(const SubscriptionPageState& page);
// The least quantity of an auto-renewing web order: minimumPurchaseQuantity on the shared
// tariff, newLocationCount on the personal one.
int webMinimumQuantity(const SubscriptionPageState& page);

// The shared-seat quote of the first page plan of `months` whose quote is available.
std::optional<SharedVpnQuote> sharedQuoteFor(const SubscriptionPageState& page, int months);
// That quote's max quantity, 1 without one.
int sharedMaxQuantityFor(const SubscriptionPageState& page, int months);
// sharedMaxQuantityFor the selected web plan's months; 1 without a selected plan.
int sharedWebMaxQuantity(const SubscriptionPageState& page);
// The most places of a one-time web order: sharedWebMaxQuantity on the shared tariff, 20 on
// the personal one.
int webOneTimeMax(const SubscriptionPageState& page);
// The store's seat limit of the selected store product: the max quantity of the shared quote of
// its term when that quote sells several seats on the store, else 1 (also without a product).
int sharedSelectedMaxQuantity(const SubscriptionPageState& page);
// The most one-time places the store sells in one purchase of the selected product's term:
// the largest count from 20 (shared: sharedSelectedMaxQuantity) down to 2 with a one-time
// store offer, else 1 (also without a selected store product).
int storeOneTimeMax(const SubscriptionPageState& page);

// False with a pending payment, an automatic store purchase, a test-drive checkout, a trial
// offer or an upgrade quantity handed to the page; else true on the shared tariff, and on
// the personal one when the page has locations or a country code.
bool oneTimeStepperAllowed(const SubscriptionPageState& page);
// The base of the one-time count: the page location count when 2 or more, else 1.
int oneTimeBaseCount(const SubscriptionPageState& page);
// The base without the stepper; else the chosen count (the base when none) clamped to
// base..webOneTimeMax, the base winning when the maximum is below it.
int oneTimeCount(const SubscriptionPageState& page);
// The same with storeOneTimeMax as the maximum.
int storeOneTimeCount(const SubscriptionPageState& page);

// The shared tariff with a selected web plan in exactly "USD" whose shared quote offers
// auto-renewal.
bool sharedAutoRenew(const SubscriptionPageState& page);

}  // namespace korvel::app
