#pragma once

// Which shared-seat store offers the page may sell: a shared store product is sold only when
// a plan of the page sells shared seats on the play store (its kind, trial and seat count
// too) and the backend's quote for the offer matches the store's price exactly. Read by the
// catalogue, the quotes and the store purchase. With no store plug-in nothing is loaded, so
// every answer is false.
//
//   if (sharedStoreSkuAllowed(page, offer.productId(), 1, offer)) ... list it ...

#include <optional>
#include <string>

#include "app/services/checkout/orders/shared_store_quote.h"
#include "app/services/store/offer/store_offer.h"
#include "lib/time/clock.h"

namespace korvel::app {

class SubscriptionPageState;

// The store platform name the backend's shared-seat maps are read under.
inline constexpr const char* kSharedStorePlatform = "google_play";

// The app's wall clock now (the current executor's, so tests run it on virtual time).
time::WallTime storeRouteNow();
// The installed store plug-in is the play store's (false without a plug-in).
bool pageStoreIsGooglePlay();
// sharedOfferKey for the installed store.
std::string pageSharedOfferKey(const StoreOffer& offer, int purchaseQuantity = 1);

// A trial of `months` may be sold on the shared tariff: no shared upgrade, the plan's shared
// quote offers a trial, and a trial is in play on the page that the account may still take.
bool sharedTrialAllowedFor(const SubscriptionPageState& page, int months);
// Some plan's available shared quote is sold on the play store and matches the offer's price
// under `quote` (none matches nothing).
bool sharedPlanMatches(const SubscriptionPageState& page, const StoreOffer& offer,
                       const std::optional<SharedStoreQuote>& quote, std::optional<std::string> offerId = std::nullopt,
                       int purchaseQuantity = 1);
// sharedPlanMatches with the page's quote for the offer.
bool sharedOfferAvailable(const SubscriptionPageState& page, const StoreOffer& offer, int purchaseQuantity = 1);
// The shared product id may be sold for `count` seats (with `purchaseOffer`, else its loaded offer).
bool sharedStoreSkuAllowed(const SubscriptionPageState& page, const std::string& productId, int count = 1,
                           const std::optional<StoreOffer>& purchaseOffer = std::nullopt);
// Some term's shared one-time product, or paid shared subscription, may be sold.
bool sharedStoreOneTimeAvailable(const SubscriptionPageState& page);
bool sharedStoreSubscriptionAvailable(const SubscriptionPageState& page);

}  // namespace korvel::app
