// The last step of a service connect: the driver's start, reported. An obfuscated
// WireGuard ("korvel") start with an endpoint port climbs the ladder of VpnPortLadder on
// "no handshake" time-outs; a Draxo start that timed out lets the backend choose the next
// Draxo port.

#include "app/services/api/my_api.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/connect/vpn_port_ladder.h"
#include "app/services/draxo/facts/draxo_attempt_facts.h"
#include "app/services/draxo/failure/draxo_start_problem.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/random_source.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using namespace std::chrono_literals;
using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// One generator serves the whole process. It is created on first use and never deleted, so a
// ladder still pausing at exit cannot meet a destroyed one.
toolkit::async::RandomSource& pauseRandom() {
  static auto* random = new toolkit::async::SystemRandomSource;
  return *random;
}

// A time-out can hide behind another reason, so the detail text is searched as well:
// platformRejected with a detail starting "DRAXO_START_TIMEOUT:" counts as timed out. A missing
// detail is read as empty text.
bool startTimedOut(const ConnectResult& result) {
  if (result.reason == ConnectResultReason::timeout) return true;
  const std::string detail = result.detail.value_or("");
  const std::optional<DraxoStartProblem> problem = DraxoStartProblem::fromDetail(detail);
  return (problem && problem->kind == DraxoStartProblem::Kind::timedOut) || detail.starts_with("DRAXO_START_TIMEOUT:") ||
         detail.find("context deadline exceeded (carrier failure:") != std::string::npos;
}

// The start is taken by value so that it lives in the coroutine's frame across every wait; the
// report lambda refers to it there and must not outlive the frame.
Task<ConnectResult> ladderTask(PortLadderStart start) {
  const ConnectResult superseded{ConnectResultReason::superseded, std::nullopt};
  if (!start.isCurrent()) co_return superseded;
  const std::optional<int> configPort = VpnPortLadder::endpointPortOf(start.config);
  const bool draxoDriver = isDraxo(start.driver);
  // Counts the starts, so a report knows whether a later rung has begun.
  auto rungs = std::make_shared<int>(0);
  const auto report = [&start, rungs](int port, time::WallTime startedAt, const ConnectResult& result) {
    const int rung = *rungs;
    MyVPN::_reportConnectAttempt({.scope = start.scope,
                                  .analyticsOwner = start.analyticsOwner,
                                  .port = port,
                                  .driver = start.driver,
                                  .isCurrent = start.isCurrent,
                                  .stillThisAttempt = [isCurrent = start.isCurrent, rungs, rung] {
                                    // Holds its own copies because the report's receivers may ask
                                    // later. The first start is reported with rung 1; once the
                                    // next rung raises the shared count to 2, this answers false
                                    // for the first report.
                                    return isCurrent() && *rungs == rung;
                                  },
                                  .kind = start.kind,
                                  .result = result,
                                  .serviceId = start.serviceId,
                                  .startedAt = startedAt});
  };

  if (start.kind == VPNProtocolType::korvel && configPort) {
    const std::optional<int> remembered = co_await VpnPortLadder::rememberedPort(start.serviceId);
    const std::vector<int> ladder = VpnPortLadder::order(configPort, remembered);
    // Survives only if the ladder is empty; otherwise each start overwrites it.
    ConnectResult result{ConnectResultReason::timeout, "no port candidate"};
    for (std::size_t i = 0; i < ladder.size(); ++i) {
      const int port = ladder[i];
      // Reading the remembered port and pausing between rungs both suspend, so a newer intent may
      // have arrived before this start.
      if (!start.isCurrent()) co_return superseded;
      const time::WallTime startedAt = wallNow();
      if (!draxoDriver) start.markNativeIssued();
      ++*rungs;
      // The configuration's own port gets the text unchanged; only another candidate port is
      // written into it.
      const Future<ConnectResult> started =
          start.driver->connect(port == *configPort ? start.config : VpnPortLadder::withEndpointPort(start.config, port));
      result = co_await started;
      // A stale start hands back the driver's answer but is neither reported nor remembered.
      if (!start.isCurrent()) co_return result;
      report(port, startedAt, result);
      if (result.succeeded()) {
        VpnPortLadder::remember(start.serviceId, port);
        co_return result;
      }
      // Only a time-out suggests that another port could help. Any other failure ends the climb at
      // this rung.
      if (result.reason != ConnectResultReason::timeout) co_return result;
      MyVPN::trace("port ladder: korvel no handshake on " + std::to_string(port));
      // Waits 400 ms plus a random part of up to 600 ms, and not at all after the last port.
      if (i + 1 < ladder.size()) co_await toolkit::async::delay(400ms + std::chrono::milliseconds(pauseRandom().nextInt(600)));
    }
    co_return result;
  }

  const time::WallTime startedAt = wallNow();
  if (!draxoDriver) start.markNativeIssued();
  ++*rungs;
  const Future<ConnectResult> started = start.driver->connect(start.config);
  const ConnectResult result = co_await started;
  if (!start.isCurrent()) co_return result;
  if (start.kind == VPNProtocolType::korvelDraxo && !result.succeeded() && !MyAPI::isDraxoOnlyPort22(start.serviceId) &&
      startTimedOut(result)) {
    MyAPI::setDraxoPortOverride(start.serviceId, "auto");
    // A free service sets two overrides: "free:s1" sets its own and the one under the shared key
    // "free".
    if (start.serviceId.starts_with("free:")) MyAPI::setDraxoPortOverride("free", "auto");
    const Future<void> invalidated = DraxoProfileCache::invalidate(start.serviceId, start.isCurrent, /*keepOffline=*/true);
    // The cached profile is invalidated before the caller gets the result. The attempt may go
    // stale during this wait, which _reportConnectAttempt tests again for itself.
    co_await invalidated;
  }
  // An endpoint port in the configuration wins. Without one a Draxo start asks the attempt facts,
  // and any other kind reports 0.
  int port = configPort.value_or(0);
  if (!configPort && start.kind == VPNProtocolType::korvelDraxo) port = DraxoAttemptFacts::port(start.config, start.serviceId);
  report(port, startedAt, result);
  co_return result;
}

}  // namespace

Future<ConnectResult> MyVPN::_connectWithPortLadder(PortLadderStart start) { return ladderTask(std::move(start)).future(); }

}  // namespace korvel::app
