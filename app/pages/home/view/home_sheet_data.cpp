// What the page hands its services sheet: the sheet data with its actions and views.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

VpnSheetData HomePageState::_vpnSheetData(toolkit::ui::BuildContext&, double bottomViewInset) {
  VpnSheetData data;
  data.services = _services;
  data.listServices = _services;
  if (_selectedService) data.selectedId = _selectedService->id();
  data.connected = _connectState == ConnectState::connect;
  data.connecting = _connectState == ConnectState::connecting;
  data.bottomViewInset = bottomViewInset;
  return data;
}

}  // namespace korvel::app
