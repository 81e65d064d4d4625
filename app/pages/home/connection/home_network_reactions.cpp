// The page's reactions to signals from outside: a network change or a wake from sleep
// (resumes re-armed, a tunnel check 20 s later), the API reachable again (the services
// refreshed at once), an installer that did not start (a reconnect) and a change of the
// trouble-shooter's trigger (a redraw).

#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

void HomePageState::_onNetworkOrWake() {
  const std::optional<NetworkWakeEvent> event = NetworkWakeWatch::instance().events().value();
  if (!event || !mounted()) return;
  const bool attemptRunning = _liveTunnel._autoResume && _liveTunnel._autoResume->attemptRunning();
  if ((_connectState == ConnectState::disconnect || attemptRunning) && VpnDesiredState::sessionWish()) {
    _autoResumeController().nudge();
  }
  TunnelNetworkCheck::noteEvent().ignore();
  const std::string reason(event->name());
  const time::MonoTime now = toolkit::async::Executor::current()->clock().now();
  if (!_tunnelHealthWatchdog().networkChanged(reason, now)) return;
  if (_connectState != ConnectState::connect) return;
  MyVPN::trace("tunnel health: " + reason + ", recovery re-armed; checking the tunnel in " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(networkCheckDelay).count()) + " s");

  if (_reactions._networkWakeTimer) _reactions._networkWakeTimer->cancel();
  _reactions._tunnelNetworkCheck.reset();
  const int seq = ++_reactions._networkCheckSeq;
  const toolkit::async::Future<std::shared_ptr<TunnelNetworkCheck>> begun = TunnelNetworkCheck::begin(*event);
  const std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  _reactions._networkWakeTimer.emplace(networkCheckDelay, [weak, seq, begun] {
    auto page = std::static_pointer_cast<HomePageState>(weak.lock());
    if (page) page->_networkCheckDue(seq, begun).ignore();
  });
  // Kept for the live sync while the timer is pending; a check ready after it fired is not.
  begun.onComplete([weak, seq](const toolkit::async::Future<std::shared_ptr<TunnelNetworkCheck>>& ready) {
    auto page = std::static_pointer_cast<HomePageState>(weak.lock());
    if (!page || ready.hasError() || seq != page->_reactions._networkCheckSeq) return;
    if (page->_reactions._networkWakeTimer && page->_reactions._networkWakeTimer->isActive())
      page->_reactions._tunnelNetworkCheck = ready.value();
  });
}

toolkit::async::Task<void> HomePageState::_networkCheckDue(
    int seq, toolkit::async::Future<std::shared_ptr<TunnelNetworkCheck>> checkFuture) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const std::shared_ptr<TunnelNetworkCheck> check = co_await checkFuture;
  if (!check) co_return;
  std::optional<std::string> skipped;
  if (!mounted()) {
    skipped = "unmounted";
  } else if (_connectFlow._connectCallRunning || _connectState == ConnectState::connecting) {
    skipped = "connecting";
  } else if (_connectState != ConnectState::connect) {
    skipped = "not_connected";
  }
  if (skipped) {
    // The change is not looked at: the next one may ask again (after the quiet time).
    if (_health._tunnelHealth) _health._tunnelHealth->takeNetworkChange();
    if (_reactions._tunnelNetworkCheck == check) _reactions._tunnelNetworkCheck.reset();
    check->finish("none", std::string(backendName(_protocol)), "unknown", skipped);
    co_return;
  }
  // The tunnel has been up through the 20 s already: no settle wait before the probes.
  _health._verifyingNetworkCheck = check;
  const toolkit::async::Future<void> verifying = _checkTunnelHealth(/*settle=*/false).future();
  co_await verifying;
  // The check looked at the change; a reconnect it decided on took it already.
  if (_health._tunnelHealth) _health._tunnelHealth->takeNetworkChange();
  if (seq == _reactions._networkCheckSeq && _reactions._tunnelNetworkCheck == check)
    _reactions._tunnelNetworkCheck.reset();
  // The health check reports the check it was given; one it did not take is reported here.
  check->finish("none", std::string(backendName(_protocol)), "unknown");
}

void HomePageState::_onNetworkBack() {
  if (!mounted() || _reactions._appInBackground || !_signedIn()) return;
  _polling._ticksSincePoll = 0;
  ClientDiagnostics::background([this] { _revalidateActiveServersInBackground().ignore(); });
}

void HomePageState::_onUpdaterReconnect() {
  if (!mounted() || _connectState != ConnectState::disconnect || !_signedIn() || !_selectedService ||
      _switch._switching) {
    return;
  }
  if (!MyVPN::canConnect(*_selectedService, _protocol)) return;
  MyVPN::trace("update: install did not start, reconnecting");
  _connect({}).ignore();
}

void HomePageState::_onAutofixTriggerChanged() {
  if (!mounted()) return;
  update({});
  // A reason that is gone takes the tunnel-health message about it along; messages of a
  // recovery that runs while there is no reason stay.
  const bool reason = _homeAutofixReason().has_value();
  if (!reason && _health._autofixReasonAtLastChange) _clearTunnelHealthSnackBar();
  _health._autofixReasonAtLastChange = reason;
}

}  // namespace korvel::app
