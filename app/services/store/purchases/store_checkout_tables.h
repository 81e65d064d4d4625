#pragma once

// The process's store checkouts, in memory only: the owner of each product's checkout in
// flight (at most one per product), the owners that launched a purchase of each product (in
// launch order; an owner stays listed after its checkout ended, so that a late purchase can
// still be tied to the account that launched it), and the receipt keys of purchases that
// arrived while their checkout was no longer current.
//
//   StoreCheckoutTables& t = storeCheckoutTables();
//   t.checkoutOwners[productId] = owner;  t.checkoutInFlight.insert(productId);
//   t.releaseCheckout(productId, owner);      // only when that very owner holds the product
//   t.correlatedCheckout(purchase);           // the one issued owner of its store identity

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/services/store/purchases/store_checkout_owner.h"
#include "app/services/store/plugin/store_plugin.h"

namespace korvel::app {

// How far before its checkout opened a purchase may date and still count as made in it.
inline constexpr time::Duration kCheckoutUpgradeWindow = std::chrono::seconds(900);

struct StoreCheckoutTables {
  std::map<std::string, StoreCheckoutOwnerPtr> checkoutOwners;
  std::set<std::string> checkoutInFlight;
  std::map<std::string, std::vector<StoreCheckoutOwnerPtr>> issuedCheckouts;
  std::set<std::string> deferredReceipts;

  void releaseCheckout(const std::string& productId, const StoreCheckoutOwnerPtr& owner);
  void forgetIssuedCheckout(const std::string& productId, const StoreCheckoutOwnerPtr& owner);
  void issue(const std::string& productId, const StoreCheckoutOwnerPtr& owner);

  // The one issued owner of the purchase's product whose normalised application user name
  // is the purchase's store identity; null without an identity, or with none or several.
  StoreCheckoutOwnerPtr correlatedCheckout(const StorePurchaseUpdate& purchase) const;
  // Whether this checkout may settle the purchase itself, rather than leave it to the
  // account its correlated (or another possible) checkout belongs to.
  bool checkoutMayVerify(const StorePurchaseUpdate& purchase, const StoreCheckoutOwnerPtr& owner) const;
  // An App Store upgrade keeps the old account token: the purchase's identity is nobody
  // else's, and it was made during this upgrade's checkout.
  bool appleUpgradeKeepsOldToken(const StorePurchaseUpdate& purchase, const StoreCheckoutOwnerPtr& owner) const;
};

StoreCheckoutTables& storeCheckoutTables();
void resetStoreCheckoutTables();

// The transaction date (ms since the epoch) parses and is not earlier than the owner's
// opening minus kCheckoutUpgradeWindow.
bool madeDuringCheckout(const StorePurchaseUpdate& purchase, const StoreCheckoutOwner& owner);

}  // namespace korvel::app
