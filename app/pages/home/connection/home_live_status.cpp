// The live status sync: between the page's own operations the button follows the tunnel as
// it is. A tunnel that dropped outside the app turns the button off (and its off is judged),
// one that came back turns it on again, one that reconnects by itself shows connecting, and
// a reconnect in place that lasts hands the tunnel to the connecting watchdog.

#include <algorithm>
#include <chrono>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/quality/events/connection_events.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

const time::Clock& pageClock() { return toolkit::async::Executor::current()->clock(); }

// Clears the running mark however the sync ends.
struct LiveSyncMark {
  bool& running;
  ~LiveSyncMark() { running = false; }
};

}  // namespace

toolkit::async::Task<void> HomePageState::_syncLiveTunnelStatus() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (_liveTunnel._liveSyncRunning || _connectFlow._connectCallRunning || _switch._switching ||
      _connectFlow._connectWaitRunning)
    co_return;
  // Only a button that shows the tunnel up, or one the sync itself set (reconnecting in
  // place, stopped outside), is the sync's to move; any other belongs to an operation.
  const bool followed = _connectState == ConnectState::connect ||
                        (_connectState == ConnectState::connecting && _liveTunnel._reconnectingInPlace) ||
                        (_connectState == ConnectState::disconnect && _liveTunnel._liveStoppedOutside);
  if (!followed) {
    _liveTunnel._liveMismatchPolls = 0;
    _liveTunnel._reconnectingInPlace = false;
    _liveTunnel._liveStoppedOutside = false;
    co_return;
  }
  _liveTunnel._liveSyncRunning = true;
  const LiveSyncMark mark{_liveTunnel._liveSyncRunning};
  const int operation = _operationSeq;

  const toolkit::async::Future<ConnectionStatus> scanning = MyVPN::status();
  const ConnectionStatus status = co_await scanning;
  if (_reactions._tunnelNetworkCheck) _reactions._tunnelNetworkCheck->noteStatus(status == ConnectionStatus::connected);
  if (!mounted() || _operationSeq != operation || _connectFlow._connectCallRunning || _switch._switching) co_return;

  const std::optional<std::string> serviceId =
      MyVPN::state().activeServiceId ? MyVPN::state().activeServiceId : _selectedServiceIdForZel();
  const std::string protocolName(backendName(_protocol));
  switch (status) {
    case ConnectionStatus::unknown:
    case ConnectionStatus::disconnecting:
      co_return;
    case ConnectionStatus::disconnected: {
      if (_connectState == ConnectState::disconnect) {
        _liveTunnel._liveMismatchPolls = 0;
        co_return;
      }
      if (++_liveTunnel._liveMismatchPolls < 2) co_return;
      _liveTunnel._liveMismatchPolls = 0;
      MyVPN::trace("live tunnel: stopped outside the app");
      ConnectionEvents::disconnected(protocolName, serviceId, "system", MyVPN::state().splitTunnelActive);
      update([this] {
        _liveTunnel._reconnectingInPlace = false;
        _liveTunnel._liveStoppedOutside = true;
        connectState(ConnectState::disconnect);
      });
      // Judged once the button shows the tunnel off, which the judgement reads.
      _resumeUnexplainedOff().ignore();
      co_return;
    }
    case ConnectionStatus::connected: {
      _liveTunnel._liveMismatchPolls = 0;
      if (!_liveTunnel._reconnectingInPlace && !_liveTunnel._liveStoppedOutside &&
          _connectState == ConnectState::connect)
        co_return;
      MyVPN::trace("live tunnel: connection restored");
      if (serviceId && !serviceId->empty()) {
        ConnectionEvents::tunnelRestored(protocolName, *serviceId);
        VpnDesiredState::remember(*serviceId, _protocol).ignore();
      }
      update([this] {
        _liveTunnel._reconnectingInPlace = false;
        _liveTunnel._liveStoppedOutside = false;
        connectState(ConnectState::connect);
      });
      const bool pollPending = _liveTunnel._tunnelPollTimer && _liveTunnel._tunnelPollTimer->isActive();
      if (!pollPending) {
        _tunnelHealthWatchdog().sessionStarted();
        _startTunnelPoll();
        _verifyTunnelHealth().ignore();
      }
      co_return;
    }
    case ConnectionStatus::connecting: {
      if (_liveTunnel._reconnectingInPlace) {
        _checkLongReconnectInPlace();
        co_return;
      }
      if (++_liveTunnel._liveMismatchPolls < 2) co_return;
      _liveTunnel._liveMismatchPolls = 0;
      MyVPN::trace("live tunnel: reconnecting by itself");
      if (serviceId && !serviceId->empty()) ConnectionEvents::tunnelReconnecting(protocolName, *serviceId);
      _liveTunnel._reconnectInPlaceSince = pageClock().wallNow();
      _liveTunnel._reconnectInPlaceTicks = 0;
      _liveTunnel._reconnectInPlaceChecking = false;
      update([this] {
        _liveTunnel._reconnectingInPlace = true;
        _liveTunnel._liveStoppedOutside = false;
        connectState(ConnectState::connecting);
      });
      co_return;
    }
  }
}

void HomePageState::_checkLongReconnectInPlace() {
  if (_liveTunnel._reconnectInPlaceChecking || !_liveTunnel._reconnectInPlaceSince) return;
  ++_liveTunnel._reconnectInPlaceTicks;
  // A sync comes every 5 s at least in the page's time, whatever the wall clock did.
  const time::Duration elapsed = std::max<time::Duration>(pageClock().wallNow() - *_liveTunnel._reconnectInPlaceSince,
                                                          std::chrono::seconds(5) * _liveTunnel._reconnectInPlaceTicks);
  if (elapsed < reconnectInPlaceGrace) return;
  if (_connectFlow._connectCallRunning || _switch._switching || _connectFlow._connectWaitRunning ||
      MyVPN::state().activeApplyLeases > 0)
    return;
  _liveTunnel._reconnectInPlaceChecking = true;
  _connectFlow._connectAttemptOpen = false;
  const int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  _liveTunnel._reconnectInPlaceSeconds = seconds;
  MyVPN::trace("live tunnel: reconnecting by itself for " + std::to_string(seconds) +
               "s, checking whether traffic flows");
  _longReconnectWait().ignore();
}

toolkit::async::Task<void> HomePageState::_longReconnectWait() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  try {
    const HomeWaitArgs args{.timeout = watchdogTimeoutFor(MyVPN::state().splitTunnelActive)};
    const toolkit::async::Future<void> waiting = _waitForConnection(args).future();
    co_await waiting;
  } catch (...) {
    // However the wait ended, the phase is looked at again below.
  }
  _liveTunnel._reconnectInPlaceSeconds.reset();
  if (mounted() && _liveTunnel._reconnectingInPlace && _connectState == ConnectState::connecting) {
    _liveTunnel._reconnectInPlaceSince = pageClock().wallNow();
    _liveTunnel._reconnectInPlaceTicks = 0;
    _liveTunnel._reconnectInPlaceChecking = false;
  }
}

}  // namespace korvel::app
