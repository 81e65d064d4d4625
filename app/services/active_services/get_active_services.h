#pragma once

// getActiveServices: the signed-in account's services, GET "<base>/services/active" with
// view "summary" through the account request, bounded by 90 s.
//
//   DataOrFailure<ActiveServiceList> list = co_await getActiveServices({.includeFree = false});
//
// With includeFree the request announces the free tier ("X-Free-VPN-Capabilities": "1") and
// the service configuration cache drops what the answer no longer holds; without it
// neither happens, nor after a partial answer, which may leave services out. A call that
// stopped being current ends in "account_superseded".

#include <optional>
#include <vector>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {


struct GetActiveServicesArgs {
  bool includeFree = true;
  // Unset: captured from the API client when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

inline constexpr time::Duration kActiveServicesBound = std::chrono::seconds(90);

toolkit::async::Task<DataOrFailure<ActiveServiceList>> getActiveServices(GetActiveServicesArgs args = {});

// Whether the last successful answer was a partial summary ("summary_partial": true): its
// list may leave out services the account still has, so a reader keeps what it showed. False
// until an answer says otherwise; every successful answer sets it.
bool lastServicesSummaryPartial();

// The services of an answer body: "data" as a list, or "data"."services"; entries that are
// not services are left out. None when the body holds no list.
std::optional<ActiveServiceList> activeServicesFromBody(const json::Json& body);

}  // namespace korvel::app
