// What the home screen's status shows: the design in force, the state the ring shows and
// its phase, the service whose place the status names, and whether the sheet covers the
// page.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/home_card_dismissals.h"
#include "lib/text/trim.h"

namespace korvel::app {

VpnStatusDesign HomePageState::_design() const { return currentVpnStatusDesign(); }

ConnectState HomePageState::_ringState() const { return _connectState; }

ConnectLabelPhase HomePageState::_statusPhase() const {
  switch (_ringState()) {
    case ConnectState::disconnect: return ConnectLabelPhase::off;
    case ConnectState::connecting: return ConnectLabelPhase::connecting;
    case ConnectState::connect: return ConnectLabelPhase::on;
    case ConnectState::disconnecting: return ConnectLabelPhase::disconnecting;
  }
  return ConnectLabelPhase::off;
}

ActiveServicePtr HomePageState::_statusService() const {
  // The tunnel's own service first, then the selection.
  std::optional<std::string> id = MyVPN::activeServiceId;
  if (!id || id->empty()) id = _selectedServiceIdForZel();
  if (!id) return _selectedService;
  for (const ActiveServicePtr& service : _services) {
    if (service && service->id() == *id) return service;
  }
  return _selectedService;
}

std::optional<std::string> HomePageState::_statusIp() const {
  const ActiveServicePtr service = _statusService();
  if (!service || service->isFree()) return std::nullopt;
  std::string address(text::trim(service->ipv4()));
  if (address.empty()) return std::nullopt;
  return address;
}

std::optional<std::string> HomePageState::_statusCountry() const {
  const ActiveServicePtr service = _statusService();
  if (!service || service->locationLabel().empty()) return std::nullopt;
  return service->locationLabel();
}

bool HomePageState::_sheetIsOpen() const { return _sheetCovering && MyAPI::auth() && !_services.empty(); }

void HomePageState::_dismissHomeCard(const std::string& key) {
  if (key.empty()) return;
  HomeCardDismissals::instance().dismiss(key).ignore();
}

}  // namespace korvel::app
