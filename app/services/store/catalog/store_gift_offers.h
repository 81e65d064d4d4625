#pragma once

// The paid offers of the three gift subscriptions (1, 3 and 12 months), one per gift id: on a
// store that lists offers, the base plan with one recurring phase of the id's term; on any
// other store, the gift App Store entry of the id ("price" and "period" texts, the id's term,
// no trial days) for a product with a price above zero. The first offer found per id wins.
//
//   StoreOfferMap gifts = selectGiftSubscriptionOffers(details, giftAppleDetails);
//   gifts.find("app.korvelvpn.gift.sub.3months")

#include <vector>

#include "app/services/store/offer/store_offer.h"
#include "app/services/store/catalog/store_offer_map.h"
#include "lib/json/json.h"

namespace korvel::app {

StoreOfferMap selectGiftSubscriptionOffers(const std::vector<StoreProductDetails>& products,
                                           const json::Json& giftAppleDetails);

}  // namespace korvel::app
