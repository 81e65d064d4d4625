#pragma once

// Whether the subscription page may sell seats of a shared service, and the shared-seat
// pieces of the form: the plan a free shared slot is taken with, whether the shared free-slot
// offer applies, the seat discount against the personal price, the upgrade floor, and the
// shared exit of a test drive's pair route. Web route only here: the store answers say no.
//
//   if (sharedSelectable(page)) ... the SHARED tab is enabled ...
//   std::optional<int> badge = pageSharedDiscountPercent(page);   // "−30%"

#include <optional>
#include <utility>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/pages/subscription/state/subscription_page_state.h"

namespace korvel::app {

// The smallest whole saving in percent (half up) over the (personal, shared) price pairs
// that count: both finite and above 0 and, in whole cents, 0 < S < P: (200·(P − S) + P) div
// (2·P). None when no pair counts or the smallest is below 1.
std::optional<int> sharedDiscountPercent(const std::vector<std::pair<double, double>>& pairs);

// The test drive's shared exit of a pair route; none on this platform's test-drive context,
// which names no plan yet.
std::optional<VpnPackage> nopaySharedExit(const SubscriptionPageState& page);

// A shared store subscription is among the account's services: the current account's list in
// the active-services cache holds a service that is not a guest's, of the VPN tier "shared",
// billed as "subscription_apple".
bool sharedStoreSubscriptionHeld(const SubscriptionPageState& page);
// No shared upgrade is possible and a shared store subscription is held.
bool sharedAutoRenewalLocked(const SubscriptionPageState& page);

// Several locations may be bought on the shared tariff: some plan's available shared quote
// takes at least that many seats.
bool sharedSeveralLocationsAllowed(const SubscriptionPageState& page);
// Not for a pending payment of another tier or an automatic store purchase; with two or more
// locations (and no test-drive shared exit) only when several are allowed.
bool sharedContextAllowed(const SubscriptionPageState& page);
// Whether the shared tariff may be chosen: the context allows it; with a trial offer handed
// to the page (not withdrawn) only when its shared form exists; on the web route when a plan
// in use has an available shared quote.
bool sharedSelectable(const SubscriptionPageState& page);

// Among the page's plans with an available shared quote: the first of one month, else the
// first; none without.
std::optional<Pricing> sharedSlotOrderPricing(const SubscriptionPageState& page);
// The personal plan a free slot is taken with: the first page plan of one month, else the
// first; none without plans.
std::optional<Pricing> slotOrderPricing(const SubscriptionPageState& page);
// The shared tariff, the offered shared slots have a free place, the page has a country code
// or city id and at most one location, and sharedSlotOrderPricing exists.
bool sharedFreeSlotShown(const SubscriptionPageState& page);

// The page's seat discount: over its plans (or the test drive's shared exit's) whose shared
// quote is available in the plan's currency, the pair (plan price, quote price).
std::optional<int> pageSharedDiscountPercent(const SubscriptionPageState& page);

// Once per page, on the shared tariff: raises _storeQuantity and _webQuantity to
// minimumPurchaseQuantity; on the store route it also turns on the store subscription for a
// shared upgrade and, with refreshQuotes, re-reads the products and their shared quotes.
void applySharedUpgradeFloor(SubscriptionPageState& page, bool refreshQuotes = true);

}  // namespace korvel::app
