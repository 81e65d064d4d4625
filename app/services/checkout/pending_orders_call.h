#pragma once

// getPendingOrders: the account's unpaid orders, GET "<base>/orders/pending" (with "?lang="
// when a language is given) as the account's request, one token refresh and one repeat
// after a 401 unless retryAuth is off.
//
//   DataOrFailure<std::vector<PendingOrder>> orders =
//       co_await getPendingOrders({.expectedAccountRevision = scope.accountRevision()});
//
// The list (each object element of "data") on a success, empty when "data" is no list or
// is missing; the call's failure otherwise. A call for a revision that is no longer current answers the
// failure "account_superseded".

#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/pending_order.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetPendingOrdersArgs {
  std::optional<int> expectedAccountRevision;
  std::optional<std::string> lang;
  bool retryAuth = true;
};

toolkit::async::Task<DataOrFailure<std::vector<PendingOrder>>> getPendingOrders(GetPendingOrdersArgs args = {});

}  // namespace korvel::app
