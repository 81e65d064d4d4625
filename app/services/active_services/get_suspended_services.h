#pragma once

// getSuspendedServices: the account's suspended (stopped) services, GET
// "<base>/services/suspended" as the caller's account request, each wait for answer data
// bounded by 30 s. The list (each object element of "data", possibly none) on a 200 answer
// with "status" "success" and a list under "data"; none on any other answer, on an error and
// once the call stopped being current.
//
//   std::optional<std::vector<SuspendedService>> list =
//       co_await getSuspendedServices({.accountScope = scope, .isCurrent = current});

#include <optional>
#include <vector>

#include "app/models/suspended_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetSuspendedServicesArgs {
  // Unset: captured from the API client when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

inline constexpr time::Duration kSuspendedServicesBound = std::chrono::seconds(30);

toolkit::async::Task<std::optional<std::vector<SuspendedService>>> getSuspendedServices(
    GetSuspendedServicesArgs args = {});

}  // namespace korvel::app
