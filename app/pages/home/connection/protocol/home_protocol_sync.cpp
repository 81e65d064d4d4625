// Which protocols the selected service offers and which one the page holds: a running tunnel
// keeps the controller's protocol; otherwise a split service stays on Draxo, then the user's
// remembered protocol wins, then the automatic choice (Draxo, the service's own preference,
// the page's current protocol, the first offered). A change the page makes by itself for the
// same service is reported as an automatic switch.

#include <algorithm>
#include <vector>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/quality/events/connection_events.h"

namespace korvel::app {

namespace {

bool listed(const std::vector<VPNProtocolType>& protocols, VPNProtocolType kind) {
  return std::find(protocols.begin(), protocols.end(), kind) != protocols.end();
}

}  // namespace

bool HomePageState::_draxoOnlyService(const ActiveService* service) {
  if (service == nullptr) return false;
  return service->isFree() || service->isSharedVpn() || service->isCorporate();
}

std::vector<VPNProtocolType> HomePageState::_availableProtocols() const {
  std::vector<VPNProtocolType> available = MyVPN::availableProtocolsForService(_selectedService.get());
  if (!_draxoOnlyService(_selectedService.get())) return available;
  if (listed(available, VPNProtocolType::korvelDraxo)) return {VPNProtocolType::korvelDraxo};
  return {};
}

bool HomePageState::_splitPinsDraxo(const ActiveService* service) const {
  if (service == nullptr || !service->splitTunneling()) return false;
  return listed(VPNProtocolFactory::availableProtocolsForService(*service), VPNProtocolType::korvelDraxo);
}

std::optional<VPNProtocolType> HomePageState::_automaticProtocol(const std::vector<VPNProtocolType>& protocols) const {
  if (protocols.empty()) return std::nullopt;
  if (listed(protocols, VPNProtocolType::korvelDraxo)) return VPNProtocolType::korvelDraxo;
  if (_selectedService) {
    const std::optional<VPNProtocolType> preferred = VPNProtocolFactory::servicePreferredProtocol(*_selectedService);
    if (preferred && listed(protocols, *preferred)) return preferred;
  }
  if (listed(protocols, _protocol)) return _protocol;
  return protocols.front();
}

void HomePageState::_syncSelectedProtocolWithService() {
  const std::vector<VPNProtocolType> available = _availableProtocols();
  if (_switch._switching) return;
  if (_connectState != ConnectState::disconnect) {
    // The live tunnel's protocol wins.
    _protocol = MyVPN::state()._selectedProtocol;
    return;
  }
  if (available.empty()) return;
  const VPNProtocolType previous = _protocol;
  VPNProtocolType candidate = _automaticProtocol(available).value_or(_protocol);
  if (_splitPinsDraxo()) {
    candidate = VPNProtocolType::korvelDraxo;
  } else if (MyVPN::state().preferredProtocol && listed(available, *MyVPN::state().preferredProtocol)) {
    candidate = *MyVPN::state().preferredProtocol;
  }
  _protocol = listed(available, candidate) ? candidate : available.front();
  MyVPN::state()._selectedProtocol = _protocol;
  _reportAutomaticProtocolSwitch(previous);
}

void HomePageState::_reportAutomaticProtocolSwitch(VPNProtocolType previous) {
  const std::optional<std::string> serviceId = _selectedServiceIdForZel();
  const bool sameService = serviceId == _protocolChoice._lastAutoProtocolSwitch;
  _protocolChoice._lastAutoProtocolSwitch = serviceId;
  if (!sameService || previous == _protocol) return;
  ConnectionEvents::protocolSwitched("auto", std::string(backendName(previous)), std::string(backendName(_protocol)),
                                     serviceId.value_or(""));
}

}  // namespace korvel::app
