/*
 * Derives the receipt key, the store identity and the completion state from a purchase update, for
 * the checkout tables and the recovery to share.
 */
#include "app/services/store/purchases/store_purchase_keys.h"

#include "lib/crypto/uuid.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

std::string storeReceiptKey(const StorePurchaseUpdate& purchase) {
  // A missing purchase id leaves its place empty, as in "product||token".
  return purchase.productId + "|" + purchase.purchaseId.value_or("") + "|" +
         purchase.verificationData.serverVerificationData;
}

std::string normalizeStoreIdentity(const std::string& identity) {
  return crypto::isUuidText(identity) ? text::asciiLower(identity) : identity;
}

std::optional<std::string> storeIdentity(const StorePurchaseUpdate& purchase) {
  if (!purchase.applicationUserName || purchase.applicationUserName->empty()) return std::nullopt;
  return normalizeStoreIdentity(*purchase.applicationUserName);
}

bool isAppStoreTransaction(const StorePurchaseUpdate& purchase) {
  const StorePlugin* plugin = storePlugin();
  // Without a plugin the answer is false, so awaitsCompletion falls back to the purchase's own
  // flag.
  return plugin != nullptr && plugin->kind() == StoreKind::appStore && purchase.appStoreTransaction;
}

bool awaitsCompletion(const StorePurchaseUpdate& purchase) {
  // A restored transaction of this kind does not wait, whatever its flag says.
  if (isAppStoreTransaction(purchase)) return purchase.status == StorePurchaseStatus::purchased;
  return purchase.pendingCompletePurchase;
}

}  // namespace korvel::app
