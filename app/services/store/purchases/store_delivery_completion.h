#pragma once

// What happens to a purchase once it was delivered to the account, and which purchases the
// recovery looks at.
//
//   recoverableStoreProduct("app.korvelvpn.subscription.month")   // unless its checkout is in flight
//   co_await completeDeliveredPurchase(purchase);                 // errors reach the caller

#include <string>
#include <string_view>

#include "app/services/store/plugin/store_plugin.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Whether the product is consumed only after its delivery (none is, for this client).
bool consumedAfterDelivery(std::string_view productId);

// A subscription, shared one-time or gift subscription product (or one consumed after
// delivery) whose checkout is not in flight: a checkout in flight settles its own purchase.
bool recoverableStoreProduct(const std::string& productId);

// Completes the purchase with the store when the store waits for it; a Google Play purchase
// of a product consumed after delivery is consumed instead.
toolkit::async::Future<void> completeDeliveredPurchase(const StorePurchaseUpdate& purchase);

// Completes and consumes a delivered Google Play one-time purchase; a problem on the way is
// logged and recorded as a diagnostic event, never passed on.
toolkit::async::Task<> consumeDeliveredOneTime(StorePurchaseUpdate purchase);

}  // namespace korvel::app
