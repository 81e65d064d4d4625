// At launch: load what the previous run left (history, preferred protocol, the services),
// adopt a tunnel that is still up, and connect by itself only when the tunnel was stopped
// without the user, an in-app update asked for it, or the kill switch is on.

#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/startup/pair_selection_migration.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/services/update/app_updater.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_restoreThenLoad() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  // A connect or disconnect the user asks for while the launch still loads (the services can
  // take seconds) is theirs: the launch then connects nothing by itself.
  const int intentAtLaunch = MyVPN::state().intentRevision;
  TokenRefresh::ensureFreshToken().ignore();
  const toolkit::async::Future<void> history = VpnConnectionHistory::instance().load();
  co_await history;
  const toolkit::async::Future<void> migration = PairSelectionMigration::load();
  co_await migration;
  const toolkit::async::Future<void> preferred = MyVPN::loadPreferredProtocol();
  co_await preferred;
  if (!mounted()) co_return;
  if (!_servicesList._services.empty()) {
    _revalidateActiveServersInBackground().ignore();
  } else {
    const toolkit::async::Task<void> loading = _loadActiveServers();
    co_await loading;
  }
  // Adopts a tunnel still up; its new connection revision re-reads the status by itself.
  const toolkit::async::Future<void> restored = MyVPN::restoreActiveService();
  co_await restored;
  if (!mounted()) co_return;
  if (!_servicesList._services.empty()) {
    // The restored tunnel may pin another service: the selection pass runs again, and the
    // protocol follows the selection, before the status check and the launch connect read them.
    update([this] {
      _ensureSelectedService();
      _syncSelectedProtocolWithService();
    });
  }
  const int connection = MyVPN::connectionRevision().value();
  const CurrencyTest untouched = [intentAtLaunch, connection] {
    return MyVPN::state().intentRevision == intentAtLaunch && MyVPN::connectionRevision().value() == connection;
  };
  const toolkit::async::Task<void> checked = _checkInitialVpnStatus();
  co_await checked;
  const toolkit::async::Task<void> launched = _autoConnectAtLaunchIfOnDemand(untouched);
  co_await launched;
}

toolkit::async::Task<void> HomePageState::_autoConnectAtLaunchIfOnDemand(CurrencyTest untouched) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const toolkit::async::Future<bool> consumed = AppUpdater::consumeReconnectAfterUpdate();
  const bool updateReconnect = co_await consumed;
  if (!mounted() || !untouched() || _connectState != ConnectState::disconnect || !_signedIn() ||
      _servicesList._services.empty() || !_selectedService) {
    co_return;
  }
  if (!updateReconnect) {
    const toolkit::async::Future<bool> enabled = KillSwitchSettings::isEnabled();
    const bool killSwitch = co_await enabled;
    if (!killSwitch) {
      const toolkit::async::Task<void> restoring = _restoreDesiredVpnAtLaunch(untouched);
      co_await restoring;
      co_return;
    }
  }
  if (!mounted() || !untouched() || _switch._switching || _connectState != ConnectState::disconnect ||
      !_selectedService || !MyVPN::canConnect(*_selectedService, _protocol)) {
    co_return;
  }
  const std::string kind(vpnProtocolTypeName(_protocol));
  MyVPN::trace(updateReconnect ? "launch: reconnecting after an in-app update (" + kind + ")"
                               : "launch: On Demand on and no tunnel, auto-connecting " + kind);
  const toolkit::async::Task<void> connecting = _connect(HomeConnectArgs{});
  co_await connecting;
}

toolkit::async::Task<void> HomePageState::_restoreDesiredVpnAtLaunch(CurrencyTest untouched) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const int accountRevision = MyAPI::accountRevision().value();
  const toolkit::async::Future<std::optional<VpnWish>> reading = VpnDesiredState::restoreTarget();
  const std::optional<VpnWish> target = co_await reading;
  if (!target || !mounted() || !untouched() || MyAPI::accountRevision().value() != accountRevision ||
      _connectState != ConnectState::disconnect || _switch._switching || _connectFlow._connectCallRunning) {
    co_return;
  }
  ActiveServicePtr service;
  for (const ActiveServicePtr& listed : _servicesList._services) {
    if (listed && listed->id() == target->serviceId) {
      service = listed;
      break;
    }
  }
  // The wish stays remembered when its service is gone or cannot connect.
  if (!service || !MyVPN::canConnect(*service, target->protocol)) co_return;
  MyVPN::trace("launch: restoring " + std::string(vpnProtocolTypeName(target->protocol)) + " on " + target->serviceId +
               ": stopped without the customer");
  const VPNProtocolType protocol = target->protocol;
  update([this, service, protocol] {
    _selectedService = service;
    _protocol = protocol;
  });
  MyVPN::state()._selectedProtocol = protocol;
  const toolkit::async::Task<void> connecting = _connect(HomeConnectArgs{.protocol = protocol});
  co_await connecting;
}

}  // namespace korvel::app
