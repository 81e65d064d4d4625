/*
 * Runs a connection check and renders its outcome as text for a help request. An inner coroutine
 * reads the VPN state, then awaits the check, the network type and the install channel one after
 * another and builds the text from all of them. The outer coroutine puts a single time limit
 * around that whole chain and keeps exceptions from its caller.
 */
#include "app/features/assistant/workspace/zel_help_report.h"

#include <exception>
#include <optional>
#include <string>

#include "app/features/assistant/models/zel_parameters.h"
#include "app/services/api/client_identity.h"
#include "app/services/call_results/connect_result.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "app/services/quality/connection_check/support_report.h"
#include "app/services/quality/diagnostics/vpn_diagnostics.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

async::Task<std::string> check() {
  // This is a reference to shared state, so everything needed from it is read before the first
  // co_await, while no other task can have changed it in between.
  const ConnectionState& vpn = MyVPN::state();
  const std::optional<ConnectResult>& last = vpn.lastConnectResult;
  // With no last result this is false, and a superseded attempt does not count as a failure
  // either.
  const bool failed =
      last && last->reason != ConnectResultReason::success && last->reason != ConnectResultReason::superseded;
  ConnectionProbes probes = ConnectionCheck::liveProbes([] { return MyVPN::tunnelUpNow(); });
  std::string protocol(displayName(vpn._selectedProtocol));
  std::string serviceId = vpn.activeServiceId.value_or("");
  const async::Future<ConnectionCheckResult> checking =
      ConnectionCheck::run(failed, std::move(probes), std::move(protocol), std::move(serviceId));
  const ConnectionCheckResult result = co_await checking;
  const async::Future<std::string> detecting = VpnDiagnostics::detectNetworkType();
  const std::string network = co_await detecting;
  const async::Future<std::string> reading = ConnectionCheck::installChannel();
  const std::string channel = co_await reading;
  co_return zelConnectionReport(buildSupportReport(result, ClientIdentity::version(), channel, network));
}

}  // namespace

async::Task<std::string> zelHelpReport() {
  // Stays empty unless the bounded await completes, so a throw on the way leaves "" to return.
  std::string report;
  try {
    const async::Future<std::string> checked = check().future();
    const async::Future<std::string> bounded = async::timeout(checked, kZelHelpCheckBound, *async::Executor::current());
    report = co_await bounded;
  } catch (...) {
    log::debug("ZEL", std::string("\u26A0\uFE0F connection check before help failed: ") +
                          async::describe(std::current_exception()));
  }
  co_return report;
}

}  // namespace korvel::app
