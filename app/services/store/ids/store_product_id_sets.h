#pragma once

// The store product id sets the catalogue asks for and the purchase rules test membership in.
// Every set keeps insertion order: term by term (1, 3, 6, 12 months) and, for the tier sets,
// quantity 2 to 20 within a term. The tier sets are built once, on first use.
//
//   storeCatalogQueryIds().size() == 334      // every id the catalogue asks the store for
//   isSubscriptionStoreProduct("app.korvelvpn.shared.sub.q3.month") == true
//   matchesStorePurchaseMode("app.korvelvpn.shared.p.q5.month", /*recurring=*/false) == true

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::app {

using StoreIdList = std::vector<std::string>;

// The three one-time gifts (1, 3, 12 months) and the three gift subscriptions.
const StoreIdList& giftOneTimeStoreIds();
const StoreIdList& giftSubscriptionStoreIds();
bool isGiftStoreProduct(std::string_view productId);
bool isGiftSubscriptionStoreProduct(std::string_view productId);

// The four personal one-time ids.
const StoreIdList& standardOneTimeIds();
// The four personal subscription ids, then the four personal trial ids.
const StoreIdList& standardSubscriptionIds();
const StoreIdList& productIdsOneTimeTiers();
const StoreIdList& productIdsQuantityTiers();
const StoreIdList& productIdsSharedOneTime();
const StoreIdList& productIdsSharedOneTimeTiers();
// Per term: the shared subscription id, then the shared trial id.
const StoreIdList& productIdsSharedSubscription();
const StoreIdList& productIdsSharedQuantityTiers();
// standardSubscriptionIds, productIdsQuantityTiers, productIdsSharedSubscription and
// productIdsSharedQuantityTiers, in this order (168 ids).
StoreIdList allSubscriptionProductIds();
// One-time and subscription ids, gifts and tiers, in the order the catalogue asks for them.
StoreIdList storeCatalogQueryIds();

bool isSubscriptionStoreProduct(std::string_view productId);
// A shared one-time id: single seat or tier.
bool isSharedConsumable(std::string_view productId);
// Whether the id sells the purchase mode: `recurring` true for an auto-renewing subscription,
// false for a one-time purchase. No id matches neither.
bool matchesStorePurchaseMode(const std::optional<std::string>& productId, bool recurring);

}  // namespace korvel::app
