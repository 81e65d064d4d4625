// Following the live tunnel between the page's own operations: a tunnel that went off
// without the app, and a tunnel the system brought up for another of the account's services.

#include <string>

#include "app/pages/home/model/draxo_journal_window.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/draxo/failure/draxo_diagnostics.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/quality/events/connection_events.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

// Whether the Draxo core's journal of the last five minutes says it closed the tunnel to have
// it restarted; an older line says nothing about this stop. No journal (no Draxo engine
// configured, or a failed read) says no.
toolkit::async::Task<bool> draxoRestartRequested() {
  toolkit::channels::BinaryMessenger* messenger = DraxoVPNProtocol::configuration().messenger;
  if (messenger == nullptr) co_return false;
  const toolkit::async::Future<std::vector<std::string>> reading =
      DraxoDiagnostics::lines(DraxoVPNProtocol::kChannel, *messenger);
  const std::vector<std::string> lines = co_await reading;
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  co_return ConnectionEvents::draxoRestartRequestedIn(
      journalLinesWithin(lines, now, kDraxoJournalWindow, time::processUtcOffset));
}

}  // namespace

toolkit::async::Task<bool> HomePageState::_resumeUnexplainedOff() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const auto wished = [] { return VpnDesiredState::sessionWish().has_value(); };
  // Nothing to keep or drop: the device's network is not read for it.
  if (!wished()) co_return false;
  const int accountRevision = MyAPI::accountRevision().value();
  const toolkit::async::Future<bool> networkReading = _deviceHasNetwork("unexplained_off").future();
  const bool online = co_await networkReading;
  if (!mounted() || MyAPI::accountRevision().value() != accountRevision || !wished()) co_return false;
  // The app stopped it itself: the wish stands and may be resumed.
  if (VpnDesiredState::sessionResumeEligible()) co_return true;
  if (_connectState != ConnectState::disconnect) co_return false;
  if (!online) {
    // The tunnel went down with the network.
    VpnDesiredState::markSessionResumeEligible();
    co_return true;
  }
  if (VpnDesiredState::_wishProtocol == VPNProtocolType::korvelDraxo) {
    const toolkit::async::Future<bool> journal = draxoRestartRequested().future();
    const bool restartRequested = co_await journal;
    if (restartRequested) {
      if (!mounted() || !wished()) co_return false;
      MyVPN::trace("auto resume: the DRAXO extension closed the tunnel to be restarted -- the app resumes it");
      VpnDesiredState::markSessionResumeEligible();
      co_return true;
    }
    if (!mounted() || MyAPI::accountRevision().value() != accountRevision || !wished()) co_return false;
  }
  // A connect is on its way (a move to another service stops the old tunnel first): the
  // tunnel is off for that connect, not for the customer, and the connect settles the wish.
  if (MyVPN::pendingConnect()) {
    MyVPN::trace("auto resume: the VPN is off while a connect is on its way -- the wish stays");
    co_return false;
  }
  MyVPN::trace("auto resume: the VPN is off and the app did not stop it -- taken as the customer's, the wish is dropped");
  if (_liveTunnel._autoResume) _liveTunnel._autoResume->reset();
  const toolkit::async::Future<bool> forgetting = VpnDesiredState::forget("unexplained_off");
  co_await forgetting;
  co_return false;
}

void HomePageState::_followTunnelStartedBySystem(ConnectionStatus status) {
  if (status != ConnectionStatus::connected && status != ConnectionStatus::connecting) return;
  if (_connectFlow._connectCallRunning || _connectFlow._connectAttemptOpen || MyVPN::state().activeApplyLeases > 0) {
    return;
  }
  const std::optional<std::string> pinned =
      MyVPN::pinnedServiceId(MyVPN::state().activeServiceId, _servicesList._services, MyVPN::state().splitTunnelActive);
  if (!pinned || !_selectedService || _selectedService->id() == *pinned) return;
  for (const ActiveServicePtr& listed : _servicesList._services) {
    if (listed && listed->id() == *pinned) {
      _resolveTunnelMismatch(listed, _selectedService);
      return;
    }
  }
}

void HomePageState::_resolveTunnelMismatch(const ActiveServicePtr& target, const ActiveServicePtr& selected) {
  if (_liveTunnel._resolvingTunnelMismatch || !target || !selected) return;
  _liveTunnel._resolvingTunnelMismatch = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } const clear{_liveTunnel._resolvingTunnelMismatch};
  if (!mounted() || _switch._switching || _connectFlow._connectCallRunning || MyVPN::state().activeApplyLeases > 0) {
    return;
  }
  if (_selectedService != selected) return;
  const std::optional<std::string> pinned =
      MyVPN::pinnedServiceId(MyVPN::state().activeServiceId, _servicesList._services, MyVPN::state().splitTunnelActive);
  if (pinned != target->id()) return;
  MyVPN::trace("tunnel up for " + target->id() + " without a tap, ticking it instead of " + selected->id());
  update([this, target] {
    _selectedService = target;
    _syncSelectedProtocolWithService();
  });
}

}  // namespace korvel::app
