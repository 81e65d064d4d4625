#pragma once

// Pure rules of the store route that need no page: which offer a backend quote is kept under,
// what the order names the store offer by, the pricing id a term buys, and when the shared
// quotes are asked again.
//
//   sharedOfferKey(offer, 1, true) == "app.korvelvpn.shared.purchase.month|"
//   sharedOfferKey(trial, 3, true) == "app.korvelvpn.shared.subscription.month|trial-7-days|x3"
//   pricingIdForDuration(plans, 12)        // the first plan of 12 months ("year" periods), or ""
//   sharedQuoteRefreshDelay(expiries, now) // 60 s before the earliest expiry, at least 15 s

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/services/store/offer/store_offer.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The offer id the backend knows a store offer by: on the play store "trial-7-days" for a
// trial and the offer's own id otherwise (none without one); none on another store.
std::optional<std::string> storeOfferKeyValue(const StoreOffer& offer, bool googlePlay);

// The product id, "|", the offer key value (empty when none) and, for two or more units,
// "|x" and the count.
std::string sharedOfferKey(const StoreOffer& offer, int purchaseQuantity, bool googlePlay);

// The "pricing_id" of the first plan whose "term" (an integer, else 0) times 12 for the exact
// period "year" equals `months`; empty when none.
std::string pricingIdForDuration(const std::vector<Pricing>& plans, int months);

// With `earliest` the first expiry: 60 s before it when that is 15 s or more from now, else 15 s.
// None without an expiry.
std::optional<time::Duration> sharedQuoteRefreshDelay(const std::vector<time::WallTime>& expiries, time::WallTime now);

}  // namespace korvel::app
