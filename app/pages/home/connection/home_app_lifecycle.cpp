// The page's reactions to the app going to the background and coming back, and the
// listeners of the outside signals that concern the live tunnel (set up with the page and
// released with it).

#include <string>

#include "app/services/business/business_state.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/update/app_updater.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

void HomePageState::_initConnectionReactions() {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto& listeners = _reactions._connectionReactionListeners;
  listeners.push_back(NetworkWakeWatch::instance().events().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->_onNetworkOrWake();
  }));
  listeners.push_back(ApiBackoff::instance().resets().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->_onNetworkBack();
  }));
  listeners.push_back(AppUpdater::reconnectRequests().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->_onUpdaterReconnect();
  }));
  // The company side changed (invitations, grants, policies): the page redraws.
  listeners.push_back(BusinessState::instance().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->update({});
  }));
  listeners.push_back(AutofixTrigger::revision().addScopedListener([weak] {
    if (auto page = _mountedPage(weak)) page->_onAutofixTriggerChanged();
  }));
}

void HomePageState::_disposeConnectionReactions() {
  _reactions._connectionReactionListeners.clear();
  if (_liveTunnel._autoResume) _liveTunnel._autoResume->dispose();
  if (_reactions._networkWakeTimer) _reactions._networkWakeTimer->cancel();
  // A check whose timer will not fire now is still reported once.
  if (_reactions._tunnelNetworkCheck) {
    _reactions._tunnelNetworkCheck->finish("none", std::string(backendName(_protocol)), "unknown", "unmounted");
    _reactions._tunnelNetworkCheck.reset();
  }
}

void HomePageState::didChangeAppLifecycleState(ui::AppLifecycleState state) {
  _reactions._appInactive = state == ui::AppLifecycleState::inactive;
  if (state == ui::AppLifecycleState::paused || state == ui::AppLifecycleState::hidden) {
    _reactions._appInBackground = true;
    _reactions._wasBackgrounded = true;
    return;
  }
  if (state != ui::AppLifecycleState::resumed) return;
  _reactions._appInBackground = false;
  _nopay.resumed();
  const bool attemptRunning = _liveTunnel._autoResume && _liveTunnel._autoResume->attemptRunning();
  if ((_connectState == ConnectState::disconnect || attemptRunning) && VpnDesiredState::sessionWish()) {
    _autoResumeController().nudge();
  }
  _resumeFromBackground().ignore();
}

Task<void> HomePageState::_resumeFromBackground() {
  // Held for the whole run: the page may be unmounted while it waits.
  const std::shared_ptr<ui::StateBase> keep = shared_from_this();
  BusinessState::instance().resumed();
  _revalidateActiveServersInBackground().ignore();
  if (_reactions._wasBackgrounded) {
    _reactions._wasBackgrounded = false;
    update([this] {
      _free._trialDismissed = false;
      _free._trialOffer.reset();
    });
  }

  const int operation = _operationSeq;
  const toolkit::async::Future<ConnectionStatus> scanning = MyVPN::status();
  const ConnectionStatus status = co_await scanning;
  if (!mounted() || _operationSeq != operation) co_return;
  const toolkit::async::Future<void> following = _afterResumeScan(status).future();
  co_await following;
}

Task<void> HomePageState::_afterResumeScan(ConnectionStatus status) {
  const std::shared_ptr<ui::StateBase> keep = shared_from_this();
  if (!_switch._switching && _connectState != ConnectState::disconnecting) {
    update([this, status] {
      connectState(_displayedTunnelState(status));
      if (_connectState != ConnectState::disconnect) _protocol = MyVPN::state()._selectedProtocol;
    });
    _followTunnelStartedBySystem(status);
    const bool pollPending = _liveTunnel._tunnelPollTimer && _liveTunnel._tunnelPollTimer->isActive();
    if (_connectState == ConnectState::connect && !pollPending && !_connectFlow._connectCallRunning) {
      _tunnelHealthWatchdog().sessionStarted();
      _startTunnelPoll();
      _verifyTunnelHealth().ignore();
    }
  }
  _armConnectingWatchdog();
  MyVPN::resumeDraxoRenewal().ignore();
  const toolkit::async::Future<bool> blockedReading = MyVPN::isKillSwitchBlocked();
  const bool blocked = co_await blockedReading;
  if (!mounted()) co_return;
  update([this, blocked] { _connectFlow._killSwitchBlocked = blocked; });
  const toolkit::async::Future<void> loading = _loadActiveServers().future();
  co_await loading;
  if (mounted()) update({});
}

}  // namespace korvel::app
