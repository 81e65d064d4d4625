/*
 * Finishes delivered purchases with the store and tells the recovery which products it may handle.
 * completeDeliveredPurchase chooses between plain completion, whose errors travel in the returned
 * future, and consumeDeliveredOneTime, which gathers store errors into one problem text and
 * reports it. The in-flight set of the checkout tables keeps the recovery away from a product
 * while its checkout runs.
 */
#include "app/services/store/purchases/store_delivery_completion.h"

#include <exception>
#include <optional>

#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/store/purchases/store_checkout_messages.h"
#include "app/services/store/purchases/store_checkout_tables.h"
#include "app/services/store/purchases/store_purchase_keys.h"
#include "app/services/store/ids/store_product_id_sets.h"
#include "lib/log/log.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

bool consumedAfterDelivery(std::string_view) { return false; }

bool recoverableStoreProduct(const std::string& productId) {
  const bool kind = isSubscriptionStoreProduct(productId) || isSharedConsumable(productId) ||
                    isGiftSubscriptionStoreProduct(productId) || consumedAfterDelivery(productId);
  // The answer changes with time: the same product becomes recoverable again once releaseCheckout
  // has removed it from the set.
  return kind && !storeCheckoutTables().checkoutInFlight.contains(productId);
}

Future<void> completeDeliveredPurchase(const StorePurchaseUpdate& purchase) {
  StorePlugin& store = requireStorePlugin("completePurchase");
  if (store.kind() == StoreKind::googlePlay && consumedAfterDelivery(purchase.productId)) {
    return consumeDeliveredOneTime(purchase).future();
  }
  // Nothing is sent to the store when it does not wait for this purchase; the caller gets a future
  // that is already complete.
  if (!awaitsCompletion(purchase)) return toolkit::async::makeReadyFuture();
  return store.completePurchase(purchase);
}

Task<> consumeDeliveredOneTime(StorePurchaseUpdate purchase) {
  std::optional<std::string> problem;
  StorePlugin& store = requireStorePlugin("consumePurchase");
  if (awaitsCompletion(purchase)) {
    try {
      co_await store.completePurchase(purchase);
    } catch (...) {
      // A failed acknowledgement is only noted, and the consumption below is still attempted.
      problem = "acknowledge: " + storeErrorDetail(std::current_exception());
    }
  }
  try {
    const StoreConsumeAnswer answer = co_await store.consumePurchase(purchase);
    // Only the code "other" counts as a problem, and an acknowledgement error noted earlier is
    // kept over it.
    if (answer.code == StoreConsumeCode::other && !problem) problem = "consume: " + answer.debugMessage;
  } catch (...) {
    // A thrown error, by contrast, replaces the earlier note.
    problem = "consume: " + storeErrorDetail(std::current_exception());
  }
  if (!problem) co_return;
  log::warning("store", "delivered purchase not consumed: " + *problem);
  ClientDiagnostics::recordEvent("app_error", json::Json{{"source", "store_consume_after_delivery"},
                                                         {"error", ClientDiagnostics::text(*problem, 300)},
                                                         {"error_code", "play_consume_pending"},
                                                         {"occurrence_count", 1},
                                                         {"ok", false}});
}

}  // namespace korvel::app
