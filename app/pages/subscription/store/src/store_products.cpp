// The store products the page lists and the one selected.

#include <algorithm>
#include <array>
#include <vector>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/shared_store_rules.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/ids/store_product_id_sets.h"
#include "app/services/store/ids/store_product_ids.h"

namespace korvel::app {

namespace {

// Terms in months, shortest first; the shared list is built in this order and isn't sorted
// afterwards.
constexpr std::array<int, 4> kStoreTerms{1, 3, 6, 12};

int termOf(const std::optional<std::string>& productId) {
  // No selection gives 0, which the caller treats as no term picked.
  return productId ? storeProductDurationMonths(*productId) : 0;
}

// Shared seats through the store: the renewal mode follows what the store sells, then one
// product per term that may be sold. Answers the term to select.
int listSharedStoreProducts(SubscriptionPageState& page) {
  const bool subscriptions = sharedStoreSubscriptionAvailable(page);
  const bool oneTime = sharedStoreOneTimeAvailable(page);
  // The mode leaves subscriptions only once the shared quotes have finished loading, since until
  // then a subscription may merely seem unavailable. When neither kind is sold the mode stays as
  // it is. This has to be settled before the loop, which picks offers by mode.
  if (page._storeSubscription && !page._sharedQuotesLoading && !subscriptions && oneTime) {
    page._storeSubscription = false;
  } else if (!page._storeSubscription && !oneTime && subscriptions) {
    page._storeSubscription = true;
  }
  std::vector<StoreProductDetails> shown;
  for (const int months : kStoreTerms) {
    const std::optional<StoreOffer> offer =
        page._storeSubscription ? MyPurch::sharedSubscriptionOffer(months, sharedTrialAllowedFor(page, months))
                                : MyPurch::offerById(sharedVpnStoreProductId(months));
    if (offer && sharedStoreSkuAllowed(page, offer->productId())) shown.push_back(offer->details);
  }
  page._storeProducts = std::move(shown);
  const int picked = termOf(page._selectedProductId);
  // A term counts as picked only if the plan was touched; otherwise the page's initial term
  // applies, or one month.
  if (!page._storePlanTouched || picked < 1) return page.props().initialTermMonths.value_or(1);
  return picked;
}

int listLoadedStoreProducts(SubscriptionPageState& page) {
  // On this path the shared tier lists one-time products whatever the renewal mode is.
  const StoreIdList& wanted = page._sharedTier        ? productIdsSharedOneTime()
                              : page._storeSubscription ? standardSubscriptionIds()
                                                        : standardOneTimeIds();
  std::vector<StoreProductDetails> shown;
  for (const StoreProductDetails& details : MyPurch::productDetailsList()) {
    if (std::find(wanted.begin(), wanted.end(), details.id) == wanted.end()) continue;
    if (page._sharedTier && !sharedNativeProductAvailable(page, details)) continue;
    shown.push_back(details);
  }
  // Products of equal length keep the catalogue's order.
  std::stable_sort(shown.begin(), shown.end(), [](const StoreProductDetails& a, const StoreProductDetails& b) {
    return storeProductDurationMonths(a.id) < storeProductDurationMonths(b.id);
  });
  page._storeProducts = std::move(shown);
  return page.props().initialTermMonths.value_or(1);
}

}  // namespace

// Rebuilds the product list, then settles the selection against it, so the listing has to run
// first. A touched selection that is still listed wins; next comes the first product of the target
// term, then the old selection if listed, then the first product, and an empty list clears the
// selection. It writes to the page without asking for a rebuild, which is left to the caller.
void getProducts(SubscriptionPageState& page) {
  const int target = page._sharedTier && page._webRoute == false ? listSharedStoreProducts(page)
                                                                  : listLoadedStoreProducts(page);
  const std::vector<StoreProductDetails>& shown = page._storeProducts;
  const auto listed = [&](const std::optional<std::string>& id) {
    return id && std::any_of(shown.begin(), shown.end(), [&](const StoreProductDetails& d) { return d.id == *id; });
  };
  if (page._storePlanTouched && listed(page._selectedProductId)) return;
  for (const StoreProductDetails& details : shown) {
    // On the shared path this carries a pick across a mode change: a touched six-month
    // subscription that is no longer listed gives a target of 6, which selects the six-month
    // one-time product if it is shown.
    if (storeProductDurationMonths(details.id) == target) {
      page._selectedProductId = details.id;
      return;
    }
  }
  if (listed(page._selectedProductId)) return;
  page._selectedProductId = shown.empty() ? std::nullopt : std::optional<std::string>(shown.front().id);
}

bool sharedNativeProductAvailable(const SubscriptionPageState& page, const StoreProductDetails& product) {
  const std::optional<StoreOffer> offer = MyPurch::offerById(product.id);
  // A product with no loaded offer counts as unavailable.
  return offer && sharedOfferAvailable(page, *offer);
}

}  // namespace korvel::app
