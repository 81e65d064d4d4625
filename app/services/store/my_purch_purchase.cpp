#include "app/services/store/my_purch.h"

#include <exception>
#include <utility>

#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/store_product_ids.h"

// MyPurch's purchase half: the buy, the restore and the delivery recovery.
namespace korvel::app {
namespace {

using toolkit::async::Future;

struct PurchaseState {
  bool recoveryStarted = false;
};

PurchaseState& purchaseState() {
  static PurchaseState* const instance = new PurchaseState();
  return *instance;
}

}  // namespace

Future<void> MyPurch::buy(StoreBuyRequest request, StoreBuyCallbacks callbacks) {
  (void)callbacks;
  // The purchase checks the request against a freshly loaded catalogue first; where no store
  // exists that load fails, and so does the buy, before any owner or callback.
  return getPurchases().then([productId = std::move(request.productId)] {
    (void)requireStorePlugin(isSubscriptionStoreProduct(productId) ? "buyNonConsumable " + productId
                                                                   : "buyConsumable " + productId);
  });
}

Future<void> MyPurch::restore(std::optional<AccountRequestScope> scope, std::function<void(const std::string&)> onMessage) {
  try {
    initializeRecovery();
    (void)requireStorePlugin("restorePurchases");
  } catch (const std::exception& error) {
    if ((!scope || scope->isCurrent()) && onMessage) onMessage(error.what());
  }
  return toolkit::async::makeReadyFuture();
}

void MyPurch::initializeRecovery() {
  PurchaseState& p = purchaseState();
  if (p.recoveryStarted) return;
  p.recoveryStarted = true;
  (void)requireStorePlugin("purchaseStream");
}

bool MyPurch::recoveryStarted() { return purchaseState().recoveryStarted; }

void MyPurch::resetPurchasesForTest() { purchaseState() = PurchaseState{}; }

}  // namespace korvel::app
