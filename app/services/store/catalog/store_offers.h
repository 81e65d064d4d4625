#pragma once

// StoreOffers: the pure routines that turn a store's product details into the offers the
// purchase screens sell.
//
//   StoreOfferSelection s = StoreOffers::select(details, appleDetails, allSubscriptionProductIds(), trialAllowed);
//   s.offers     // what to show: one-time products, then one offer per (shared, term) key
//   s.byId       // the selected offer per id (a trial wins over the paid offer)
//   s.paidById   // the first paid offer per id
//   std::optional<StoreOffer> intro = StoreOffers::monetaryOffer(details, id, "base", "intro-50");
//
// Details of a store that lists offers are read through the indexed offer: a subscription sells
// its base plan (one recurring phase, no offer id) or its 7-day trial ("trial-7-days": a free
// first week, then the recurring phase); other offers are only found by monetaryOffer. Details
// of any other store are read through the App Store details map: per product id an object
// with "price" and "period" (texts), "eligible" (bool) and "trialDays" (whole number).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/store/offer/store_offer.h"
#include "app/services/store/catalog/store_offer_map.h"
#include "app/services/store/ids/store_product_id_sets.h"
#include "lib/json/json.h"

namespace korvel::app {

// The offer id of a store's 7-day free trial.
inline constexpr std::string_view kStoreTrialOfferId = "trial-7-days";

struct StoreOfferSelection {
  std::vector<StoreOffer> offers;
  StoreOfferMap byId;
  StoreOfferMap paidById;
};

// The months of a billing period: "P1M" 1, "P3M" 3, "P6M" 6, "P12M" and "P1Y" 12; 0 otherwise.
int storeBillingPeriodMonths(std::string_view period);

class StoreOffers {
 public:
  // Products in the store's order. Offers for trials (and trial ids) are left out when trials
  // are not allowed; a subscription whose period is not its id's term is dropped.
  static StoreOfferSelection select(const std::vector<StoreProductDetails>& products, const json::Json& appleDetails,
                                    const StoreIdList& subscriptionIds, bool trialAllowed);

  // The introductory-price offer of that product, base plan and offer id: one cheaper first
  // cycle, then the recurring price, both of the same period. None when no product has one.
  static std::optional<StoreOffer> monetaryOffer(const std::vector<StoreProductDetails>& products,
                                                 std::string_view productId, std::string_view basePlanId,
                                                 std::string_view offerId);
};

}  // namespace korvel::app
