// The connecting watchdog of one wait: 500 ms status polls until the tunnel is up or down or
// the bound runs out; the bound moves while a connect call or a configuration apply is in
// flight (for at most 45 s on two clocks); then a verdict: leave a tunnel that carries
// traffic alone, stand down for a call that started, or stop it and allow one retry.

#include <chrono>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/events/connection_events.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

using namespace std::chrono_literals;

constexpr time::Duration kPollInterval = 500ms;
constexpr const char* kTag = "home";

const time::Clock& pageClock() { return toolkit::async::Executor::current()->clock(); }

}  // namespace

// Returns true only when its own stop left the button off and a retry is allowed; the waiting
// caller then starts that connect. A finished, stale or spared tunnel, a stand-down and a failed
// stop all give false.
toolkit::async::Task<bool> HomePageState::_watchConnecting(time::Duration bound, CapturedStop capturedStop,
                                                           CurrencyTest waitCurrent, AdoptHook onOwnIntent,
                                                           AdoptHook onOwnOperation) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const auto yielding = [this] { return _connectFlow._connectCallRunning || MyVPN::state().activeApplyLeases > 0; };
  const auto boundMs = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
  const long long boundSeconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
  const long long pollMs = std::chrono::duration_cast<std::chrono::milliseconds>(kPollInterval).count();
  // Rounds up, so a bound that is not a multiple of the interval still gets its last poll: 1200 ms
  // gives 2 + 1 = 3.
  const long long pollBudget = boundMs / pollMs + (boundMs % pollMs != 0 ? 1 : 0);
  // 45 s in 500 ms steps gives 90, and the strict comparison in the loop lets 89 postponements
  // through.
  const long long postponementLimit =
      std::chrono::duration_cast<std::chrono::milliseconds>(connectMaxInFlightWait).count() / pollMs;

  // ---- polling
  const time::WallTime startedWall = pageClock().wallNow();
  const time::WallTime startedFixClock = AutofixTrigger::now();
  time::MonoTime deadline = pageClock().now() + bound;
  long long pollsUsed = 0;
  long long postponements = 0;
  bool postponementExhausted = false;
  while (true) {
    // Two independent ends: time on the monotonic clock, which slow status reads also use up, and
    // the number of finished reads.
    if (pageClock().now() >= deadline || pollsUsed >= pollBudget) break;
    co_await toolkit::async::delay(kPollInterval);
    // Every suspension can let another action take the page, so the test is repeated after each
    // one before any state is read or written.
    if (!waitCurrent()) co_return false;
    if (!yielding()) {
      if (!waitCurrent()) co_return false;
      if (_connectState != ConnectState::connecting) {
        log::debug(kTag, "⏹ [VPN] Wait cancelled (state=" + std::string(connectStateName(_connectState)) + ")");
        co_return false;
      }
      const toolkit::async::Future<ConnectionStatus> read = _statusKeepingUnknown(waitCurrent);
      const ConnectionStatus status = co_await read;
      if (!waitCurrent()) co_return false;
      ++pollsUsed;
      // A call that started during the read makes its answer outdated, and any status other than
      // up or down is not final. The poll still counts against the budget.
      if (_connectFlow._connectCallRunning ||
          (status != ConnectionStatus::connected && status != ConnectionStatus::disconnected)) {
        continue;
      }
      if (status == ConnectionStatus::connected) {
        // A tunnel that came up gives the next stuck connect its one retry back.
        _connectFlow._watchdogRetried = false;
        _tunnelHealthWatchdog().sessionStarted();
        _verifyTunnelHealth().ignore();
        _startTunnelPoll();
      }
      _connectFlow._connectAttemptOpen = false;
      const ConnectState shown =
          status == ConnectionStatus::connected ? ConnectState::connect : ConnectState::disconnect;
      update([this, shown] { connectState(shown); });
      log::debug(kTag, "✅ [VPN] Connection status finalized: " + toString(status));
      co_return false;
    }
    // A call or an apply is in flight: it gets more time, within the limit on both clocks.
    const bool withinWall = pageClock().wallNow() - startedWall < connectMaxInFlightWait;
    const bool withinFixClock = AutofixTrigger::now() - startedFixClock < connectMaxInFlightWait;
    // Each postponement restarts the whole bound and the poll count, so the tunnel gets a full
    // bound after the call ends. The clocks and the counter limit this together; whichever runs
    // out first ends it.
    if (withinWall && withinFixClock && postponements + 1 < postponementLimit) {
      ++postponements;
      deadline = pageClock().now() + bound;
      pollsUsed = 0;
      continue;
    }
    // From here on mayJudge answers true even though the call or apply is still in flight.
    postponementExhausted = true;
    break;
  }

  // ---- verdict
  const auto mayJudge = [&] { return postponementExhausted || !yielding(); };
  if (!waitCurrent() || !mayJudge()) co_return false;
  // A hung call gives the page back to the watchdog.
  if (postponementExhausted) _connectFlow._connectCallRunning = false;
  if (_connectState != ConnectState::connecting) co_return false;

  // With an attempt still open, the traffic and network checks are skipped and the verdict goes
  // straight to the stop.
  if (!_connectFlow._connectAttemptOpen) {
    const toolkit::async::Task<bool> probing = _tunnelStillCarriesTraffic(waitCurrent);
    const bool traffic = co_await probing;
    if (!waitCurrent()) co_return false;
    const toolkit::async::Task<bool> sparing = watchdogSparesOfflineTunnel(
        traffic, [this] { return _deviceHasNetwork("connect_watchdog").future(); }, _protocol);
    const bool spared = co_await sparing;
    if (!waitCurrent()) co_return false;
    if (spared) {
      MyVPN::trace("connect watchdog: DRAXO reasserting while the device has no network — leaving the tunnel alone");
    }
    if (traffic || spared) {
      if (traffic) MyVPN::trace("connect watchdog: still connecting, but the network works — leaving the tunnel alone");
      // Marks the tunnel as reconnecting in place and restarts that episode's counters. While the
      // mark is set, _armConnectingWatchdog starts no new wait for it.
      if (waitCurrent() && _connectState == ConnectState::connecting && !_liveTunnel._reconnectingInPlace) {
        _liveTunnel._reconnectingInPlace = true;
        _liveTunnel._reconnectInPlaceSince = pageClock().wallNow();
        _liveTunnel._reconnectInPlaceTicks = 0;
        _liveTunnel._reconnectInPlaceChecking = false;
      }
      co_return false;
    }
    if (!waitCurrent() || _connectState != ConnectState::connecting) co_return false;
  }

  if (!waitCurrent()) co_return false;
  // The checks above suspend, so a call may have started since the first verdict test.
  if (!mayJudge()) {
    MyVPN::trace("connect watchdog: a connect/apply call is running, standing down");
    co_return false;
  }

  // ---- the stop
  if (postponementExhausted) _connectFlow._connectCallRunning = false;
  const std::string seconds = std::to_string(boundSeconds);
  log::debug(kTag, "⌛ [VPN] Connect timeout (" + seconds + "s) — forcing disconnect");
  MyVPN::trace("connect watchdog: stuck " + seconds + "s, stopping");
  // Read before the stop suspends, so the reports after it do not depend on what the stop leaves
  // in the controller state.
  const std::optional<std::string> serviceId =
      MyVPN::state().activeServiceId ? MyVPN::state().activeServiceId : _selectedServiceIdForZel();
  const std::string protocolName(backendName(_protocol));
  // An empty captured stop makes _disconnect use the general controller stop, which is the choice
  // after a hung call. The two hooks let this wait adopt the numbers the stop takes; without them
  // waitCurrent would fail right after it and no retry could follow.
  HomeDisconnectArgs stop{.source = DisconnectSource::app,
                          .capturedStop = postponementExhausted ? CapturedStop() : capturedStop,
                          .isCurrent = waitCurrent,
                          .onOwnIntent = onOwnIntent,
                          .onOwnOperation = onOwnOperation};
  try {
    const toolkit::async::Task<void> stopping = _disconnect(std::move(stop));
    co_await stopping;
  } catch (...) {
    // A stop that could not be confirmed ends the wait without a retry or a stuck report.
    co_return false;
  }
  _connectFlow._watchdogStopWait = _connectFlow._connectWaitSeq;

  if (waitCurrent() && _connectState == ConnectState::disconnect) {
    AutofixTrigger::recordStuck(protocolName, serviceId.value_or(""));
    // One retry until a tunnel comes up again, and only while the selected service can still be
    // connected with this protocol.
    const bool retryAllowed = mounted() && !_connectFlow._watchdogRetried && _selectedService &&
                              MyVPN::canConnect(*_selectedService, _protocol) &&
                              _connectState == ConnectState::disconnect;
    ConnectionEvents::connectStuck(protocolName, _liveTunnel._reconnectInPlaceSeconds, retryAllowed, serviceId,
                                   static_cast<int>(boundSeconds));
    if (retryAllowed) {
      // Set before returning, so the watchdog of the retried connect finds it and does not retry
      // again.
      _connectFlow._watchdogRetried = true;
      MyVPN::trace("connect watchdog: one retry after a clean stop");
      co_return true;
    }
  }
  co_return false;
}

}  // namespace korvel::app
