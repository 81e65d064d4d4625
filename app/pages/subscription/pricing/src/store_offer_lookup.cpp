#include "app/pages/subscription/pricing/store_offer_lookup.h"

#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/ids/store_product_ids.h"

namespace korvel::app {

std::optional<StoreOffer> offerFor(const SubscriptionPageState& page, const std::string& productId) {
  // An applied store promo offer answers for its own product while it belongs to this account
  // revision and the cart is a single subscription.
  if (page._storePromoOffer && page._storePromoRevision == MyAPI::accountRevision().value() && page._storeSubscription &&
      page._storeQuantity == 1 && page._storePromoOffer->productId() == productId) {
    return page._storePromoOffer;
  }
  if (!MyPurch::matchesPurchaseMode(productId, page._storeSubscription)) return std::nullopt;
  const int months = storeProductDurationMonths(productId);
  if (!page._sharedTier) {
    if (page._storeSubscription && page._storeQuantity > 1) return MyPurch::offerForQuantity(months, page._storeQuantity);
    const int oneTime = storeOneTimeCount(page);
    if (!page._storeSubscription && oneTime >= 2) return MyPurch::offerForOneTime(months, oneTime);
    return MyPurch::offerById(productId);
  }
  // Shared store offers exist only for products of the loaded catalogue, with the store's
  // shared quotes; a platform without a store loads neither, so none is ever found here.
  return std::nullopt;
}

std::optional<StoreOffer> selectedOffer(const SubscriptionPageState& page) {
  if (!page._selectedProductId) return std::nullopt;
  return offerFor(page, *page._selectedProductId);
}

}  // namespace korvel::app
