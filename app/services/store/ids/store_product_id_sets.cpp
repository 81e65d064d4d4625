/*
 * Builds the fixed lists of store product ids and answers membership questions against them. Apart
 * from the gift lists, which are spelled out, the ids come from the builders in
 * store_product_ids.h, run over the terms and, for tiers, over the quantities. Each list is a
 * function-local static, filled on the first call and then handed out by reference. The two
 * combined lists are new copies on every call, and the predicates compare whole ids, so an id that
 * merely looks like a family member is not matched.
 */
#include "app/services/store/ids/store_product_id_sets.h"

#include <algorithm>
#include <functional>

#include "app/services/store/ids/store_product_ids.h"

namespace korvel::app {
namespace {

constexpr int kTerms[] = {1, 3, 6, 12};

// The term is the outer loop, so everything `add` pushes for one term stays together ahead of the
// next term.
StoreIdList perTerm(const std::function<void(StoreIdList&, int)>& add) {
  StoreIdList ids;
  for (const int months : kTerms) add(ids, months);
  return ids;
}

StoreIdList tiers(const std::function<std::string(int, int)>& idFor) {
  return perTerm([&](StoreIdList& ids, int months) {
    // The upper bound has to agree with kMaxTier in store_product_ids.cpp. Going past it, the
    // personal builders would repeat the qty20 id and the shared builders would throw while the
    // list is being built. Four terms of 19 quantities give 76 ids.
    for (int quantity = 2; quantity <= 20; ++quantity) ids.push_back(idFor(months, quantity));
  });
}

bool in(const StoreIdList& ids, std::string_view id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// `to` and `from` must be different lists, as a vector cannot insert a range of its own elements.
void append(StoreIdList& to, const StoreIdList& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

const StoreIdList& giftOneTimeStoreIds() {
  // Written out because storeTermWord(1) gives "month", while gift ids say "1month".
  static const StoreIdList ids = {"app.korvelvpn.gift.1month.q1", "app.korvelvpn.gift.3months.q1",
                                  "app.korvelvpn.gift.12months.q1"};
  return ids;
}

const StoreIdList& giftSubscriptionStoreIds() {
  static const StoreIdList ids = {"app.korvelvpn.gift.sub.1month", "app.korvelvpn.gift.sub.3months",
                                  "app.korvelvpn.gift.sub.12months"};
  return ids;
}

bool isGiftStoreProduct(std::string_view productId) { return in(giftOneTimeStoreIds(), productId); }
bool isGiftSubscriptionStoreProduct(std::string_view productId) { return in(giftSubscriptionStoreIds(), productId); }

const StoreIdList& standardOneTimeIds() {
  static const StoreIdList ids = perTerm([](StoreIdList& out, int months) { out.push_back(storeOneTimeProductId(months)); });
  return ids;
}

const StoreIdList& standardSubscriptionIds() {
  static const StoreIdList ids = [] {
    // Two passes rather than one, so that all paid ids come before the first trial id.
    StoreIdList out = perTerm([](StoreIdList& o, int months) { o.push_back(storeProductIdForQuantity(months, 1)); });
    append(out, perTerm([](StoreIdList& o, int months) { o.push_back(storeTrialProductId(months)); }));
    return out;
  }();
  return ids;
}

const StoreIdList& productIdsOneTimeTiers() {
  // The `true` matters: without it storeOneTimeProductId drops the quantity, and the 19 entries of
  // a term would be the same id.
  static const StoreIdList ids = tiers([](int months, int n) { return storeOneTimeProductId(months, true, n); });
  return ids;
}

const StoreIdList& productIdsQuantityTiers() {
  static const StoreIdList ids = tiers([](int months, int n) { return storeProductIdForQuantity(months, n); });
  return ids;
}

const StoreIdList& productIdsSharedOneTime() {
  static const StoreIdList ids = perTerm([](StoreIdList& out, int months) { out.push_back(sharedVpnStoreProductId(months)); });
  return ids;
}

const StoreIdList& productIdsSharedOneTimeTiers() {
  static const StoreIdList ids = tiers([](int months, int n) { return sharedOneTimeProductId(months, true, n); });
  return ids;
}

const StoreIdList& productIdsSharedSubscription() {
  static const StoreIdList ids = perTerm([](StoreIdList& out, int months) {
    out.push_back(sharedSubscriptionProductId(months));
    out.push_back(sharedTrialProductId(months));
  });
  return ids;
}

const StoreIdList& productIdsSharedQuantityTiers() {
  static const StoreIdList ids = tiers([](int months, int n) { return sharedSubscriptionProductId(months, n); });
  return ids;
}

StoreIdList allSubscriptionProductIds() {
  // Copies the shared static list before appending, which leaves the static one unchanged.
  StoreIdList ids = standardSubscriptionIds();
  append(ids, productIdsQuantityTiers());
  append(ids, productIdsSharedSubscription());
  append(ids, productIdsSharedQuantityTiers());
  return ids;
}

StoreIdList storeCatalogQueryIds() {
  StoreIdList ids = standardOneTimeIds();
  append(ids, giftOneTimeStoreIds());
  append(ids, giftSubscriptionStoreIds());
  append(ids, productIdsSharedOneTime());
  append(ids, productIdsSharedSubscription());
  append(ids, productIdsSharedQuantityTiers());
  append(ids, standardSubscriptionIds());
  append(ids, productIdsQuantityTiers());
  append(ids, productIdsOneTimeTiers());
  append(ids, productIdsSharedOneTimeTiers());
  return ids;
}

// Trial ids count as subscriptions here, as they are part of the standard and shared lists. Gift
// subscriptions do not: "app.korvelvpn.gift.sub.1month" gives false.
bool isSubscriptionStoreProduct(std::string_view productId) {
  return in(standardSubscriptionIds(), productId) || in(productIdsQuantityTiers(), productId) ||
         in(productIdsSharedSubscription(), productId) || in(productIdsSharedQuantityTiers(), productId);
}

bool isSharedConsumable(std::string_view productId) {
  return in(productIdsSharedOneTime(), productId) || in(productIdsSharedOneTimeTiers(), productId);
}

// Gift ids match neither mode, since no list consulted here holds them.
bool matchesStorePurchaseMode(const std::optional<std::string>& productId, bool recurring) {
  if (!productId) return false;
  if (recurring) return isSubscriptionStoreProduct(*productId);
  return in(standardOneTimeIds(), *productId) || in(productIdsOneTimeTiers(), *productId) ||
         isSharedConsumable(*productId);
}

}  // namespace korvel::app
