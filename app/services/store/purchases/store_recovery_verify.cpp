/*
 * Takes a purchase through ownership, currency and refusal tests, where the outcomes differ in
 * what they leave behind rather than in the answer. The account comes from the published recovery
 * scope, or is captured on the spot when there is none. A purchase that fails the ownership or
 * currency test is put among the deferred receipts, a marked one sets lastRecoveryRefusal, and the
 * rest are reported to analytics. The restore later reads lastRecoveryRefusal to choose its
 * message.
 */
#include "app/services/store/purchases/store_recovery_verify.h"

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/store/purchases/store_checkout_messages.h"
#include "app/services/store/purchases/store_checkout_tables.h"
#include "app/services/store/purchases/store_purchase_keys.h"
#include "app/services/store/purchases/store_delivery_completion.h"
#include "app/services/store/purchases/store_recovery_runs.h"

namespace korvel::app {
namespace {

bool checkHolds(const CurrencyTest& check) { return !check || check(); }

bool verify(const StorePurchaseUpdate& purchase) {
  StoreRecoveryState& state = storeRecoveryState();
  StoreCheckoutTables& tables = storeCheckoutTables();
  const std::string key = storeReceiptKey(purchase);
  // Outside a run a deferred receipt is skipped at once. Inside a run it is judged again, as its
  // account may be back.
  if (!state.recoveryScope && tables.deferredReceipts.contains(key)) return false;
  const AccountRequestScope scope =
      state.recoveryScope ? *state.recoveryScope : captureAccountRequestScope(MyApiAccountClient::instance());
  // The test belongs to the published scope, so a scope captured here goes without one.
  const CurrencyTest check = state.recoveryScope ? state.recoveryCheck : CurrencyTest{};
  if (receiptBelongsTo(purchase, scope) && checkHolds(check)) {
    // The key contains the owner, so a receipt refused for one account can still be tried for
    // another.
    if (state.refusedReceipts.contains(storeRefusalKey(purchase, scope))) {
      state.lastRecoveryRefusal = kStorePurchaseRejected;
      return false;
    }
    // Clears the mark of an earlier purchase, so that the field speaks for the last one judged.
    state.lastRecoveryRefusal.reset();
    if (receiptBelongsTo(purchase, scope) && checkHolds(check)) {
      // No backend verifies store receipts for this client: the purchase stays undelivered.
      noteStoreRefusal(purchase, scope, std::nullopt);
      // The analytics result is ignored, so reporting does not hold up the verification.
      TrialOfferAnalytics::recordPurchase("purchase_verified", purchase.productId,
                                          {.ok = false,
                                           .reason = "recovery",
                                           .verificationStage = StoreVerificationStage::recovery})
          .ignore();
      return false;
    }
  }
  // Reached also when the scope or the test has lapsed, not only when the checkout is of another
  // account.
  tables.deferredReceipts.insert(key);
  return false;
}

}  // namespace

// The work is done before this returns; the future only fits the step's asynchronous signature.
toolkit::async::Future<bool> verifyStorePurchase(const StorePurchaseUpdate& purchase) {
  return toolkit::async::makeReadyFuture(verify(purchase));
}

bool receiptBelongsTo(const StorePurchaseUpdate& purchase, const AccountRequestScope& scope) {
  if (!scope.isCurrent()) return false;
  // A purchase with no known checkout, such as one made earlier, is taken to belong to the current
  // scope.
  const StoreCheckoutOwnerPtr checkout = storeCheckoutTables().correlatedCheckout(purchase);
  if (!checkout) return true;
  return sameReceiptAccount(checkout->account, scope);
}

bool sameReceiptAccount(const AccountRequestScope& checkout, const AccountRequestScope& scope) {
  if (checkout.isCurrent()) return true;
  // Two empty owners do not match, since neither identifies an account.
  return !checkout.owner().empty() && checkout.owner() == scope.owner();
}

std::string storeRefusalKey(const StorePurchaseUpdate& purchase, const AccountRequestScope& scope) {
  return scope.owner() + "|" + storeReceiptKey(purchase);
}

void noteStoreRefusal(const StorePurchaseUpdate& purchase, const AccountRequestScope& scope,
                      const std::optional<std::string>& reason) {
  // An absent reason differs from the constant, so the call from verify adds no mark and the
  // purchase can be tried again.
  if (reason != kStorePurchaseRejected || !consumedAfterDelivery(purchase.productId)) return;
  storeRecoveryState().refusedReceipts.insert(storeRefusalKey(purchase, scope));
}

}  // namespace korvel::app
