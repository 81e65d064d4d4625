// The status check at launch and after every change of the controller's connection: the
// button follows the tunnel, a tunnel found up becomes the user's wish and gets its health
// watch, one found off after it was on is handed to the unexplained-off handling.

#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_checkInitialVpnStatus() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (_switch._switching) co_return;
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  const int operation = _operationSeq;
  const int intent = MyVPN::state().intentRevision;
  // A change of the controller's connection while this read runs starts a read of its own,
  // which sees the newer tunnel: this one's answer is then of a tunnel that is gone.
  const int connection = MyVPN::connectionRevision().value();
  const std::optional<std::string> selectedId = _selectedServiceIdForZel();
  const VPNProtocolType protocol = _protocol;
  const int switchSeq = _switch._switchSeq;
  const CurrencyTest current = [this, origin, operation, intent, connection, selectedId, protocol, switchSeq] {
    return mounted() && origin.isCurrent() && _operationSeq == operation && MyVPN::state().intentRevision == intent &&
           MyVPN::connectionRevision().value() == connection && _selectedServiceIdForZel() == selectedId &&
           _protocol == protocol && _switch._switchSeq == switchSeq && !_switch._switching;
  };

  const toolkit::async::Future<ConnectionStatus> reading =
      _statusKeepingUnknown(current);
  const ConnectionStatus status = co_await reading;
  if (!current()) co_return;
  const toolkit::async::Future<bool> blockedReading = MyVPN::isKillSwitchBlocked();
  const bool blocked = co_await blockedReading;
  if (!current()) co_return;
  if (status == ConnectionStatus::unknown) {
    update([this, blocked] { _connectFlow._killSwitchBlocked = blocked; });
    co_return;
  }

  const std::optional<std::string> notedId =
      MyVPN::state().activeServiceId ? MyVPN::state().activeServiceId : _selectedServiceIdForZel();
  bool wentOff = false;
  bool resumeNeeded = false;
  update([&] {
    if (!_switch._switching) {
      const ConnectState previous = _connectState;
      connectState(_displayedTunnelState(status));
      wentOff = previous != ConnectState::disconnect && _connectState == ConnectState::disconnect;
      resumeNeeded = wentOff && (previous == ConnectState::connect || previous == ConnectState::connecting) &&
                     !_connectFlow._connectCallRunning;
      // The button already follows the status read above.
      _dropSwitchErrorIfTunnelReplaced();
      _followTunnelStartedBySystem(status);
    }
    _connectFlow._killSwitchBlocked = blocked;
    if (_connectState != ConnectState::disconnect && !_switch._switching) _protocol = MyVPN::state()._selectedProtocol;
  });

  if (resumeNeeded) _resumeUnexplainedOff().ignore();
  if (wentOff) {
    MyAPI::dropPooledConnections();
    AutofixTrigger::recordDisconnected(notedId);
  }
  _armConnectingWatchdog();

  const bool pollPending = _liveTunnel._tunnelPollTimer && _liveTunnel._tunnelPollTimer->isActive();
  if (_connectState == ConnectState::connect && !pollPending && !_connectFlow._connectCallRunning) {
    _tunnelHealthWatchdog().sessionStarted();
    _startTunnelPoll();
    _verifyTunnelHealth().ignore();
    const std::optional<std::string> upId =
        MyVPN::state().activeServiceId ? MyVPN::state().activeServiceId : _selectedServiceIdForZel();
    // A tunnel found up with no wish remembered becomes the user's wish.
    if (upId && !upId->empty() && !VpnDesiredState::_wishServiceId) {
      VpnDesiredState::remember(*upId, _protocol).ignore();
    }
  }
}

ConnectState HomePageState::_displayedTunnelState(ConnectionStatus status) const {
  if (status == ConnectionStatus::unknown) return _connectState;
  // A connect in flight keeps the button busy while it is still the latest one.
  const bool connectCurrent = !_connectFlow._connectAttemptCurrent || _connectFlow._connectAttemptCurrent();
  if (_connectFlow._connectCallRunning && connectCurrent && status != ConnectionStatus::connected)
    return ConnectState::connecting;
  return connectStateFor(status).value_or(_connectState);
}

}  // namespace korvel::app
