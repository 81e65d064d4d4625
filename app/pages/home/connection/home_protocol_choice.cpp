// Choosing the protocol and the service from the home screen, the switch errors a new tunnel
// makes stale, and the protocol catalogue the menu offers.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

namespace ui = toolkit::ui;

bool HomePageState::_isRingTappable() const { return _isMainActionEnabled(); }

toolkit::async::Task<void> HomePageState::_selectService(ActiveServicePtr service) {
  if (!service) co_return;
  update([this, service] {
    _selectedService = service;
    _customerChoseService = true;
  });
}

ui::WidgetPtr HomePageState::_protocolPill(ui::BuildContext&) { return nullptr; }

toolkit::async::Future<bool> HomePageState::_switchProtocolForZel(ZelProtocolSwitch) {
  return toolkit::async::makeReadyFuture(false);
}

void HomePageState::_dropStaleSwitchError() {}

void HomePageState::_dropSwitchErrorIfTunnelReplaced() {}

void HomePageState::_dropSwitchErrorIfTunnelReplaced(ConnectionStatus status) {
  if (!_switchStopError) return;
  if (status == ConnectionStatus::disconnected) {
    _switchErrorTunnelDown = true;
    return;
  }
  if (status != ConnectionStatus::connected) return;
  const bool onTarget = _switchStopProtocol && MyVPN::activeProtocolType() == _switchStopProtocol &&
                        (!_switchStopServiceId || MyVPN::activeServiceId == _switchStopServiceId);
  if (_switchErrorTunnelDown || onTarget) {
    _switchStopError.reset();
    _switchErrorTunnelDown = false;
  }
}

toolkit::async::Task<void> HomePageState::_loadProtocolCatalog() {
  // The backend's protocol catalogue has no client call yet: the protocol menu's sets stay
  // empty, as after a failed load.
  co_return;
}

}  // namespace korvel::app
