#pragma once

// getAvailableLocations: the locations one service of the account may move to,
// GET "<base>/services/<id>/available-locations" as the caller's account request.
//
//   DataOrFailure<std::vector<VpnCountry>> places =
//       co_await getAvailableLocations({.serviceId = id, .accountScope = scope, .isCurrent = mounted});
//
// An empty service id fails with "service_id is required" and an id that may not stand in a
// path with "service_id is invalid", both before any request. A call that stopped being
// current answers "account_superseded".

#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetAvailableLocationsArgs {
  std::string serviceId;
  AccountRequestScope accountScope;
  // Required by the callers' pages; empty counts as current.
  CurrencyTest isCurrent;
};

toolkit::async::Task<DataOrFailure<std::vector<VpnCountry>>> getAvailableLocations(GetAvailableLocationsArgs args);

}  // namespace korvel::app
