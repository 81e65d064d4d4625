// Keeping the page's protocol in step with the selected service: a running tunnel keeps the
// controller's protocol; otherwise the service's own offer decides, Draxo for a split service,
// then the user's remembered protocol, then the first the service offers.

#include <algorithm>
#include <vector>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

void HomePageState::_syncSelectedProtocolWithService() {
  if (_switching) return;
  if (_connectState != ConnectState::disconnect) {
    _protocol = MyVPN::_selectedProtocol;
    return;
  }
  if (!_selectedService) return;
  const std::vector<VPNProtocolType> available = MyVPN::availableProtocolsForService(_selectedService.get());
  if (available.empty()) return;
  const auto offered = [&available](VPNProtocolType kind) {
    return std::find(available.begin(), available.end(), kind) != available.end();
  };
  VPNProtocolType chosen = available.front();
  if (_selectedService->splitTunneling() && offered(VPNProtocolType::korvelDraxo)) {
    chosen = VPNProtocolType::korvelDraxo;
  } else if (MyVPN::preferredProtocol && offered(*MyVPN::preferredProtocol)) {
    chosen = *MyVPN::preferredProtocol;
  } else if (offered(_protocol)) {
    // The protocol the page already has stays while the service offers it.
    chosen = _protocol;
  }
  _protocol = chosen;
  MyVPN::_selectedProtocol = chosen;
}

}  // namespace korvel::app
