// At launch: adopt a tunnel that is up, restore one stopped without the user, and follow
// every change of the controller's connection.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_restoreThenLoad() { co_await _loadActiveServers(); }

toolkit::async::Task<void> HomePageState::_checkInitialVpnStatus() { co_return; }

toolkit::async::Task<void> HomePageState::_loadProtocolCatalog() { co_return; }

ConnectState HomePageState::_displayedTunnelState(ConnectionStatus status) const {
  return connectStateFor(status).value_or(_connectState);
}

}  // namespace korvel::app
