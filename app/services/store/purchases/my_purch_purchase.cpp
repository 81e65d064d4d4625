/*
 * Passes buys, gifts and restores on to the checkout and restore code, and starts the recovery
 * runs that try pending purchases again. Buys and gifts test for an installed store plug-in first
 * and fail early without one; a gift then becomes an ordinary buy request whose outcomes feed the
 * gift's own callbacks. Recovery works on one shared StoreRecoveryState, which holds the started
 * flag, the account listener and the run in progress. An account change calls
 * recoverPendingPurchases, which joins a run that is still current or starts a new one, and a run
 * sets up the listening before it asks the store for anything.
 */
#include "app/services/store/purchases/my_purch.h"

#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/store/purchases/store_checkout.h"
#include "app/services/store/purchases/store_checkout_messages.h"
#include "app/services/store/purchases/store_checkout_tables.h"
#include "app/services/store/plugin/store_plugin.h"
#include "app/services/store/purchases/store_recovery_runs.h"
#include "app/services/store/purchases/store_restore.h"
#include "app/services/store/ids/store_product_ids.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"

// MyPurch's purchase half: the buy, the restore and the delivery recovery.
namespace korvel::app {
namespace {

using toolkit::async::Future;
using toolkit::async::Task;

AccountRequestScope signedInScope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

Task<> recoverCurrentPurchases(AccountRequestScope scope) {
  // Stands outside the try, so without a plug-in the first run fails with its error. On later runs
  // this call returns at once, and the missing plug-in is caught and logged below instead.
  MyPurch::initializeRecovery();
  if (!scope.isCurrent()) co_return;
  try {
    StorePlugin& store = requireStorePlugin("isAvailable");
    const bool available = co_await store.isAvailable();
    // The account can change during each wait, so the scope is tested again after it. A store that
    // answers unavailable skips only the restore; pending purchases are still retried.
    if (available && scope.isCurrent()) co_await store.restorePurchases(std::nullopt);
    if (!scope.isCurrent()) co_return;
    co_await storeRecovery().retryPending();
    // Unfinished App Store transactions come through the stream by themselves here.
  } catch (const std::exception& error) {
    log::debug("store", std::string("recovery run ended: ") + error.what());
  }
}

void giftOfferChanged(const StoreGiftPurchase& gift, bool onlyWhileCurrent) {
  if (onlyWhileCurrent) {
    const AccountRequestScope scope = gift.account ? *gift.account : signedInScope();
    if (!scope.isCurrent() || (gift.isCurrent && !gift.isCurrent())) return;
  }
  if (gift.failed) gift.failed(MyAPI::tr("store_offer_changed"));
}

// A gift through the installed store: one checkout of the offer's product for the backend's
// gift intent, the store handed the intent's account token (which ties the transaction to
// the account). The checkout's outcomes become the gift's: a cancel, a failure text, or
// whether the purchase was delivered. An offer missing or of another kind of gift product is
// an offer that changed.
void buyGiftThroughStore(StoreGiftPurchase gift, bool subscription, bool onlyWhileCurrent) {
  // The offer must be of the form's own kind: a one-off gift product sent through a subscription
  // form does not fit, nor does a missing offer, which the first operand catches before it is
  // dereferenced.
  const bool fits = gift.offer && (subscription ? isGiftSubscriptionStoreProduct(gift.offer->productId())
                                                : isGiftStoreProduct(gift.offer->productId()));
  if (!fits) {
    giftOfferChanged(gift, onlyWhileCurrent);
    return;
  }
  // Fields not named here keep their defaults: one unit, service "0", no upgrade and no purchase
  // mode to check.
  StoreBuyRequest request{.productId = gift.offer->productId(),
                          .account = gift.account,
                          .clientId = gift.clientId,
                          .offer = gift.offer,
                          .invoiceId = gift.intentId,
                          .isCurrent = gift.isCurrent,
                          .giftPurpose = true,
                          .storeAccountToken = gift.storeAccountToken};
  StoreBuyCallbacks callbacks{.onCanceled = gift.canceled, .onError = gift.failed, .onResult = gift.completed};
  // The last argument marks the gift form; without it runStoreCheckout turns gift products away as
  // a changed offer. The future is dropped because the outcome reaches the gift through its
  // callbacks.
  runStoreCheckout(std::move(request), std::move(callbacks), true).future().ignore();
}

void buyGift(StoreGiftPurchase gift, bool subscription, bool onlyWhileCurrent) {
  if (storePlugin() == nullptr) {
    giftOfferChanged(gift, onlyWhileCurrent);
    return;
  }
  buyGiftThroughStore(std::move(gift), subscription, onlyWhileCurrent);
}

}  // namespace

Future<void> MyPurch::buy(StoreBuyRequest request, StoreBuyCallbacks callbacks) {
  if (storePlugin() == nullptr) {
    // Where no store exists the catalogue load fails, and so does the buy, before any owner
    // or callback.
    return getPurchases().then([productId = std::move(request.productId)] {
      (void)requireStorePlugin(isSubscriptionStoreProduct(productId) ? "buyNonConsumable " + productId
                                                                     : "buyConsumable " + productId);
    });
  }
  return runStoreCheckout(std::move(request), std::move(callbacks)).future();
}

const std::optional<std::string>& MyPurch::failureMarker() { return storeFailureMarker(); }

void MyPurch::buyGiftApple(StoreGiftPurchase gift) { buyGift(std::move(gift), false, false); }
void MyPurch::buyGiftSubscriptionApple(StoreGiftPurchase gift) { buyGift(std::move(gift), true, false); }
void MyPurch::buyGiftGoogle(StoreGiftPurchase gift) { buyGift(std::move(gift), false, true); }
void MyPurch::buyGiftSubscriptionGoogle(StoreGiftPurchase gift) { buyGift(std::move(gift), true, true); }

Future<void> MyPurch::restore(std::optional<AccountRequestScope> scope, std::function<void(const std::string&)> onMessage,
                              std::function<void(bool)> onDone) {
  return restoreStorePurchases(std::move(scope), std::move(onMessage), std::move(onDone));
}

void MyPurch::initializeRecovery() {
  StoreRecoveryState& state = storeRecoveryState();
  // Recovery runs come through here too, so the flag keeps them from adding a second stream
  // subscription and a second account listener.
  if (state.recoveryStarted) return;
  state.recoveryStarted = true;
  storeRecovery().listen(requireStorePlugin("purchaseStream"));
  // The returned token is kept because resetPurchasesForTest needs it to remove the listener.
  state.accountListener = MyAPI::accountRevision().addListener([] { recoverPendingPurchases().ignore(); });
}

bool MyPurch::recoveryStarted() { return storeRecoveryState().recoveryStarted; }

Future<void> MyPurch::recoverPendingPurchases() {
  const AccountRequestScope scope = signedInScope();
  StoreRecoveryState& state = storeRecoveryState();
  // A run is joined only while the account it was started for is still current; after an account
  // change the old run is left alone and a new one starts. Joining callers get a copy of the same
  // future and so wait for the same run.
  if (state.recoveryRun && state.recoveryRunScope && state.recoveryRunScope->isCurrent() && scope.isCurrent()) {
    return *state.recoveryRun;
  }
  // The scope is captured by value because the run goes on after this call has returned.
  return runStoreRecovery(scope, [scope] { return recoverCurrentPurchases(scope).future(); });
}

void MyPurch::resetPurchasesForTest() {
  StoreRecoveryState& state = storeRecoveryState();
  // The listener goes first, while the state still holds its token; left in place, it would start
  // recovery runs on later account changes.
  if (state.accountListener) MyAPI::accountRevision().removeListener(*state.accountListener);
  resetStoreRecoveryState();
  resetStoreCheckoutTables();
  resetStoreCheckoutMessages();
  forgetStoreCheckouts();
}

}  // namespace korvel::app
