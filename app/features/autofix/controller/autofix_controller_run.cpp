// One run of the controller: measure the network around the tunnel, decide whether a
// backend check makes sense, build the device report, start the check and poll it until it
// finishes (or fails three fetches in a row, or outlives its limit).

#include <exception>
#include <string>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/features/autofix/controller/autofix_owner_call.h"
#include "app/services/autofix/autofix_calls.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/quality/diagnostics/vpn_diagnostics.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// What a measurement that outlived its limit is taken for: a tunnel that holds the traffic.
AutofixNetworkFacts stuckFacts() {
  return {.wasConnected = true, .tunnel = std::nullopt, .direct = false, .api = false, .link = true, .reach = {},
          .stuck = true};
}

json::Json measuredProperties(const AutofixNetworkFacts& facts) {
  json::Json properties = {{"direct_internet", facts.direct}, {"api_reachable", facts.api}};
  if (facts.tunnel) properties["tunnel_internet"] = *facts.tunnel;
  properties["was_connected"] = facts.wasConnected;
  if (facts.stuck) properties["tunnel_stuck"] = true;
  return properties;
}

}  // namespace

async::Task<void> AutofixController::_start() {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  if (_disposed || !isCurrentAccount()) co_return;
  const int run = ++_run;
  _restored = false;
  _report.reset();
  _state.reset();
  _error.reset();
  _errorDetails.reset();
  _choice.reset();
  _attemptId = VpnDiagnostics::newAttemptId();
  _operation("started");
  _set(AutofixPhase::preparing);

  // 1. The network around the tunnel, within 90 s.
  std::optional<AutofixNetworkFacts> measured;
  bool timedOut = false;
  std::exception_ptr failure;
  try {
    const async::Future<AutofixNetworkFacts> measuring =
        async::timeout(detail::callOwner(_options.measureNetwork), kMeasureLimit, *_home);
    measured = co_await measuring;
  } catch (const async::TimeoutException&) {
    timedOut = true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!_runCurrent(run)) co_return;
  if (failure) {
    log::debug(kLogTag, "network check failed: " + async::typeNameOf(failure));
    event("autofix_network_checked", {{"measurement", "unknown"}});
    _fail("network_check_failed");
    co_return;
  }
  AutofixNetworkFacts facts;
  if (timedOut) {
    log::debug(kLogTag, "network check timed out: treating the VPN as stuck");
    facts = stuckFacts();
  } else {
    facts = *measured;
    // The first run may have stopped the VPN: a later run still knows it was up.
    if (_facts && _facts->wasConnected) facts.wasConnected = true;
  }
  _facts = facts;
  event("autofix_network_checked", measuredProperties(facts));
  log::debug(kLogTag, "network facts: " + facts.toString());

  // 2. Where the fault lies decides whether the backend is asked at all.
  if (facts.stuck) {
    _stopFailed = false;
    _set(AutofixPhase::tunnelStuck);
    co_return;
  }
  if (facts.noInternet()) {
    _set(AutofixPhase::noInternet);
    co_return;
  }
  if (!facts.api) {
    _fail("api_unreachable");
    co_return;
  }
  _set(AutofixPhase::starting);
  if (facts.tunnel == false) {
    const std::string protocol =
        AutofixTrigger::instance().lastProtocolFor(_options.serviceId).value_or(AutofixDeviceReport::kDefaultProtocol);
    AutofixTrigger::recordTraffic(false, protocol, _options.serviceId);
  }

  // 3. The device report, within 4 s; without one the check starts all the same.
  std::optional<AutofixDeviceReport> report;
  try {
    const async::Future<std::optional<AutofixDeviceReport>> collecting =
        async::timeout(detail::callOwner(_options.collectReport), kReportLimit, *_home);
    report = co_await collecting;
  } catch (...) {
    report.reset();
  }
  if (!_runCurrent(run)) co_return;
  if (report) _report = report->withNetwork(facts);

  // 4. A free-tier service has no backend check: straight to the reconnect.
  if (_options.serviceId.starts_with("free:")) {
    const async::Task<void> connecting = _connectWhenReady(/*userAsked=*/false);
    co_await connecting;
    co_return;
  }

  // 5. The backend check.
  const async::Task<DataOrFailure<AutofixStarted>> starting =
      startAutofix({.serviceId = _options.serviceId,
                    .accountScope = _accountScope,
                    .attemptId = _attemptId,
                    .device = _report ? std::optional<json::Json>(_report->toJson()) : std::nullopt});
  const DataOrFailure<AutofixStarted> started = co_await starting;
  if (!_runCurrent(run)) co_return;
  if (!started.isSuccess() || !started.data()) {
    _failWith(started);
    co_return;
  }
  AutofixState fresh;
  fresh.fixId = started.data()->fixId;
  fresh.status = started.data()->status;
  _state = fresh;
  _set(AutofixPhase::checking);
  const async::Task<void> polling = _poll(run, fresh.fixId);
  co_await polling;
}

async::Task<void> AutofixController::_poll(int run, std::string fixId) {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  const time::MonoTime deadline = _now() + _options.checkLimit;
  int failed = 0;
  while (true) {
    co_await async::delay(_options.pollInterval, *_home);
    if (!_runCurrent(run)) co_return;
    const async::Task<DataOrFailure<AutofixState>> fetching =
        getAutofix({.serviceId = _options.serviceId, .fixId = fixId, .accountScope = _accountScope});
    const DataOrFailure<AutofixState> fetched = co_await fetching;
    if (!_runCurrent(run)) co_return;
    if (!fetched.isSuccess() || !fetched.data()) {
      if (++failed < kFailedFetchLimit) continue;
      _failWith(fetched);
      co_return;
    }
    failed = 0;
    _state = *fetched.data();
    if (_state->status != AutofixStatus::running && _state->status != AutofixStatus::unknown) {
      const async::Task<void> settling = _settle(run, *_state);
      co_await settling;
      co_return;
    }
    if (_now() > deadline) {
      _fail("timeout");
      co_return;
    }
    // The page shows the steps so far.
    notifyListeners();
  }
}

}  // namespace korvel::app
