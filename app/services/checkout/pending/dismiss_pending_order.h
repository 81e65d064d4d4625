#pragma once

// dismissPendingOrder: tells the backend that an unpaid order is no longer wanted, POST
// "<base>/orders/<id>/dismiss" without a body as the caller's account request. Only an id
// of decimal digits alone is sent; any other id does nothing. Every failure is swallowed:
// the caller learns only that the request is over.
//
//   co_await dismissPendingOrder({.orderId = order.invoiceId, .accountScope = scope,
//                                 .isCurrent = pageIsCurrent});

#include <optional>
#include <string>
#include <string_view>

#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct DismissPendingOrderArgs {
  std::string orderId;
  // The caller's scope; none: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// Whether the id is one the dismissal sends: one or more ASCII digits and nothing else.
bool isDismissableOrderId(std::string_view orderId);

toolkit::async::Task<void> dismissPendingOrder(DismissPendingOrderArgs args);

}  // namespace korvel::app
