/*
 * Keeps the checkouts of the process and decides which of them a reported purchase belongs to.
 * checkoutMayVerify first looks for a single issued owner with the purchase's store identity, then
 * allows for an App Store upgrade, and last checks that nobody else launched the product. Owners
 * are compared by pointer, so two checkouts with equal fields remain distinct.
 */
#include "app/services/store/purchases/store_checkout_tables.h"

#include <algorithm>
#include <cstdint>

#include "app/services/store/purchases/store_purchase_keys.h"
#include "lib/text/number_text.h"

namespace korvel::app {

StoreCheckoutTables& storeCheckoutTables() {
  static StoreCheckoutTables* const instance = new StoreCheckoutTables();
  return *instance;
}

void resetStoreCheckoutTables() { storeCheckoutTables() = StoreCheckoutTables{}; }

void StoreCheckoutTables::releaseCheckout(const std::string& productId, const StoreCheckoutOwnerPtr& owner) {
  const auto found = checkoutOwners.find(productId);
  // A checkout that ends late must not free a product which another owner has taken over since.
  if (found == checkoutOwners.end() || found->second != owner) return;
  checkoutOwners.erase(found);
  checkoutInFlight.erase(productId);
}

void StoreCheckoutTables::forgetIssuedCheckout(const std::string& productId, const StoreCheckoutOwnerPtr& owner) {
  const auto found = issuedCheckouts.find(productId);
  if (found == issuedCheckouts.end()) return;
  std::erase(found->second, owner);
  // The product's key goes with its last owner, so no empty lists stay behind.
  if (found->second.empty()) issuedCheckouts.erase(found);
}

void StoreCheckoutTables::issue(const std::string& productId, const StoreCheckoutOwnerPtr& owner) {
  issuedCheckouts[productId].push_back(owner);
}

StoreCheckoutOwnerPtr StoreCheckoutTables::correlatedCheckout(const StorePurchaseUpdate& purchase) const {
  const std::optional<std::string> identity = storeIdentity(purchase);
  if (!identity) return nullptr;
  const auto found = issuedCheckouts.find(purchase.productId);
  if (found == issuedCheckouts.end()) return nullptr;
  StoreCheckoutOwnerPtr match;
  for (const StoreCheckoutOwnerPtr& owner : found->second) {
    if (normalizeStoreIdentity(owner->appUserName) != *identity) continue;
    // A second match makes the identity ambiguous, and no owner is returned rather than the first
    // one.
    if (match) return nullptr;
    match = owner;
  }
  return match;
}

bool StoreCheckoutTables::checkoutMayVerify(const StorePurchaseUpdate& purchase,
                                            const StoreCheckoutOwnerPtr& owner) const {
  if (const StoreCheckoutOwnerPtr correlated = correlatedCheckout(purchase)) return correlated == owner;
  // An identity that no single issued owner matches refuses the purchase, unless it is the old
  // token of an upgrade.
  if (storeIdentity(purchase) && !appleUpgradeKeepsOldToken(purchase, owner)) return false;
  const auto found = issuedCheckouts.find(purchase.productId);
  if (found == issuedCheckouts.end()) return true;
  // With owners A and B both issued for the product, neither passes here; with A alone, A does.
  return std::all_of(found->second.begin(), found->second.end(),
                     [&](const StoreCheckoutOwnerPtr& issued) { return issued == owner; });
}

bool StoreCheckoutTables::appleUpgradeKeepsOldToken(const StorePurchaseUpdate& purchase,
                                                    const StoreCheckoutOwnerPtr& owner) const {
  if (!owner->upgrade || !isAppStoreTransaction(purchase)) return false;
  const std::optional<std::string> identity = storeIdentity(purchase);
  if (!identity || !madeDuringCheckout(purchase, *owner)) return false;
  // Every product is searched, since the old token may belong to a checkout of a different
  // product.
  for (const auto& [productId, owners] : issuedCheckouts) {
    for (const StoreCheckoutOwnerPtr& other : owners) {
      if (other != owner && normalizeStoreIdentity(other->appUserName) == *identity) return false;
    }
  }
  return true;
}

bool madeDuringCheckout(const StorePurchaseUpdate& purchase, const StoreCheckoutOwner& owner) {
  const std::optional<std::uint64_t> millis = text::wholeNumber(purchase.transactionDate);
  // A larger value would not fit the signed conversion below; it counts as unparsable.
  if (!millis || *millis > static_cast<std::uint64_t>(INT64_MAX)) return false;
  // With an opening at 2,000,000 ms, the 900 s window accepts dates from 1,100,000 ms on.
  return time::fromUnixMillis(static_cast<std::int64_t>(*millis)) >= owner.openedAt - kCheckoutUpgradeWindow;
}

}  // namespace korvel::app
