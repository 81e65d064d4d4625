// What the home screen's status shows: the design in force, the state the ring shows and
// its phase, the service whose place the status names, and whether the sheet covers the
// page.

#include "app/pages/home/model/free_saved_service.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/home_card_dismissals.h"
#include "app/models/service_location_label.h"
#include "app/localization/catalog_names.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

VpnStatusDesign HomePageState::_design() const { return currentVpnStatusDesign(); }

ConnectState HomePageState::_ringState() const {
  // While the test drive owns the tunnel, its stage is what the ring shows.
  if (const std::optional<NopayTunnelLook> look = _nopay.ringLook()) {
    switch (*look) {
      case NopayTunnelLook::connecting: return ConnectState::connecting;
      case NopayTunnelLook::connected: return ConnectState::connect;
      case NopayTunnelLook::disconnecting: return ConnectState::disconnecting;
      case NopayTunnelLook::idle: return ConnectState::disconnect;
    }
  }
  return _connectState;
}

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
  std::optional<std::string> id = MyVPN::state().activeServiceId;
  if (!id || id->empty()) id = _selectedServiceIdForZel();
  if (!id) return _selectedService;
  for (const ActiveServicePtr& service : _servicesList._services) {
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
  if (!service) return std::nullopt;
  std::string title = serviceLocationLabel(*service, _uiLanguage()).title;
  // A free service whose record names no place: its label in the language of this draw.
  if (title.empty() && service->isFree() && mounted()) title = ui::Localizations::of(context()).tr(kFreeServiceLabelKey);
  if (title.empty()) return std::nullopt;
  return title;
}

std::optional<std::string> HomePageState::_statusCity() const {
  // The tunnel's service first, then the selection; only a listed service names its city.
  std::optional<std::string> id = MyVPN::state().activeServiceId;
  if (!id || id->empty()) id = _selectedServiceIdForZel();
  if (!id) return std::nullopt;
  for (const ActiveServicePtr& service : _servicesList._services) {
    if (!service || service->id() != *id) continue;
    std::vector<LanguageName> names;
    for (const LocalizedName& name : service->cityNames()) names.emplace_back(name.lang, name.name);
    return localizedCatalogName(names, _uiLanguage());
  }
  return std::nullopt;
}

std::string HomePageState::_uiLanguage() const {
  if (!mounted()) return "en";
  return ui::Localizations::of(context()).languageCode();
}

std::string HomePageState::_homeErrorNoticeCode() const {
  if (mounted() && const_cast<HomePageState*>(this)->_isStopFailedText(_homeError)) return "switch_stop_failed";
  return "visible_error_text";
}

bool HomePageState::_sheetIsOpen() const {
  return _sheet._sheetCovering && MyAPI::auth() && !_servicesList._services.empty();
}

void HomePageState::_dismissHomeCard(const std::string& key) {
  if (key.empty()) return;
  HomeCardDismissals::instance().dismiss(key).ignore();
}

}  // namespace korvel::app
