#pragma once

// The owner's operations on the VPN server behind a service: restart its VPN software and
// watch the restart, redeploy the server, reinstall it. None of them throws.
//
//   RestartStartResult started = co_await restartService("42");     // POST /services/42/restart
//   std::optional<RestartStatus> status = co_await getRestartStatus("42");
//   DataOrFailure<> redeployed = co_await redeployService({.accountScope = scope, .isCurrent = alive, .serviceId = "42"});
//   DataOrFailure<> reinstalled = co_await reinstallService(" 42 ");   // body {"service_id": "42"}
//
// Restart and its status are bearer requests with the id percent-encoded; after a 401 they
// refresh the token once and repeat once. A restart that gets no answer writes a trace line
// and is `unreachable`. Redeploy is an account request with a strict caller test (only a
// true answer is current). A refusal because a restart runs on the server gives the
// translated "restart_vpn_running_other_action" for redeploy and reinstall.

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/server_ops/restart_result.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kRestartReceiveTimeout = std::chrono::seconds(30);
inline constexpr time::Duration kRestartSendTimeout = std::chrono::seconds(15);
inline constexpr time::Duration kRestartStatusTimeout = std::chrono::seconds(8);

toolkit::async::Task<RestartStartResult> restartService(std::string serviceId);
toolkit::async::Task<std::optional<RestartStatus>> getRestartStatus(std::string serviceId);

struct RedeployServiceArgs {
  AccountRequestScope accountScope;
  // Required: the call is current only while it answers true.
  CurrencyTest isCurrent;
  std::string serviceId;
};
toolkit::async::Task<DataOrFailure<>> redeployService(RedeployServiceArgs args);

// The body of a reinstall: {"service_id": the id without the white space around it}.
struct ReinstallServiceRequest {
  std::string serviceId;
  json::Json toJson() const;
};
toolkit::async::Task<DataOrFailure<>> reinstallService(std::string serviceId);

}  // namespace korvel::app
