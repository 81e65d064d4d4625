#pragma once

// postVpnDiagnostics: delivers one connect attempt's diagnostic report, POST
// "<base>/vpn/diagnostics" for the account scope (bearer token and owner guard), bounded by
// 10 s to send and 10 s to answer. Nothing is sent unless the scope and the caller's test
// hold; the answer is not read; a failure is a debug line while the call is still current,
// and silence otherwise. Never throws.
//
//   co_await postVpnDiagnostics(report, {.accountScope = scope, .isCurrent = stillThisAttempt});

#include <optional>

#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kVpnDiagnosticsTimeout = std::chrono::seconds(10);

struct PostVpnDiagnosticsArgs {
  // Unset: captured when the call starts.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

toolkit::async::Task<void> postVpnDiagnostics(json::Json report, PostVpnDiagnosticsArgs args);

}  // namespace korvel::app
