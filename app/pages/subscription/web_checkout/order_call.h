#pragma once

// The order call of a web checkout attempt: createOrder inside the location-closed dialog
// (buying a location closed for users in Russia, or picking another), with the shared-capacity
// sheet for a shared order that does not fit (take the free seats, another city, close,
// cancel), the hold for reconciliation when the order's outcome is unknown, and an existing
// entry order that the backend reopens opened as a pending order.
//
//   std::optional<DataOrFailure<OrderResponse>> result =
//       co_await createOrderAskingRuClosed(page, create, isCurrent);
//   if (!result) return;  // a dialog, the sheet, the hold or the reopened order ended the call
//
// Answers none when one of those paths ended the call or the test no longer holds.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/orders/order_response.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Makes the order for one answer of the location-closed dialog.
using OrderCreateCall = std::function<toolkit::async::Future<DataOrFailure<OrderResponse>>(bool acceptClosed)>;
using OrderCallResult = std::optional<DataOrFailure<OrderResponse>>;

// How many capacity sheets one call shows at most before it answers the last failure.
inline constexpr int kMaxCapacitySheets = 4;

toolkit::async::Task<OrderCallResult> createOrderAskingRuClosed(std::shared_ptr<SubscriptionPageState> page,
                                                                OrderCreateCall create, CurrencyTest isCurrent,
                                                                bool canTakeFewer = true);

// One order through the location-closed dialog, with the hold and the reopened entry order.
toolkit::async::Task<OrderCallResult> createOrderOnce(std::shared_ptr<SubscriptionPageState> page,
                                                      OrderCreateCall create, CurrencyTest isCurrent);

// Holds the checkout for reconciliation: no attempt starts until the page releases it.
void holdCheckoutForReconciliation(SubscriptionPageState& page, std::optional<std::string> method,
                                   std::optional<std::string> cause);

// After an order of several locations succeeded: the remembered best-location plan is emptied.
toolkit::async::Task<void> bundleOrdered(std::shared_ptr<SubscriptionPageState> page,
                                         DataOrFailure<OrderResponse> result, CurrencyTest isCurrent);

}  // namespace korvel::app
