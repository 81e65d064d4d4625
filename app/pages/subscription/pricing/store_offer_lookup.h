#pragma once

// The store offer a store product id stands for on the page (the applied store promo offer,
// a quantity or one-time tier, a shared plan). This platform has no store: its catalogue stays
// empty, so only an applied store promo offer could answer, and the web route never sets one.
//
//   std::optional<StoreOffer> offer = offerFor(page, productId);   // none here

#include <optional>
#include <string>

#include "app/services/store/offer/store_offer.h"

namespace korvel::app {

class SubscriptionPageState;

std::optional<StoreOffer> offerFor(const SubscriptionPageState& page, const std::string& productId);
// offerFor(`_selectedProductId`); none without a selected product.
std::optional<StoreOffer> selectedOffer(const SubscriptionPageState& page);

}  // namespace korvel::app
