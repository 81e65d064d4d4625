// What the page hands its services sheet: the sheet data with its actions, the listed
// services under the source filter, and the views of the sheet (view/home_sheet_data_views.cpp).

#include "app/widgets/home/sheet/vpn_source_filter.h"
#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

namespace ui = toolkit::ui;

VpnSheetData HomePageState::_vpnSheetData(ui::BuildContext& context, double bottomViewInset) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  VpnSheetData data;
  data.services = _servicesList._services;
  if (_selectedService) data.selectedId = _selectedService->id();
  data.connected = _connectState == ConnectState::connect;
  data.connecting = _connectState == ConnectState::connecting;
  data.onSelect = [weak](const ActiveServicePtr& service) {
    if (auto page = _mountedPage(weak)) page->_selectService(service).ignore();
  };
  data.onSettings = [weak](const ActiveServicePtr& service) {
    if (auto page = _mountedPage(weak)) page->_openServerSettings(service).ignore();
  };
  data.onAdd = [weak] {
    if (auto page = _mountedPage(weak)) page->_addNewServer().ignore();
  };
  data.bottomViewInset = bottomViewInset;
  data.listServices =
      filterVpnSources(_servicesList._services, _servicesList._sourceFilter, _free._hasSavedFreeService);
  data.notices = _sheetNotices(context);
  data.activeExtras = _sheetActiveExtras(context);
  data.activeControls = _sheetActiveControls(context);
  // While the test drive holds the tunnel its rows lead the list.
  data.listHeader = _nopay.signedInRows(context);
  for (ui::WidgetPtr& header : _sheetListHeader(context)) data.listHeader.push_back(std::move(header));
  data.headerFilter = _sheetSourceFilter(true);
  data.listFooter = _sheetListFooter(context);
  // The row builders run while the list builds, later than this build: they take the page's
  // own context then, and nothing once the page is gone.
  data.rowNotice = [weak](const ActiveServicePtr& service) -> ui::WidgetPtr {
    auto page = _mountedPage(weak);
    return page ? page->_sheetRowNotice(page->context(), service) : nullptr;
  };
  data.rowFooter = [weak](const ActiveServicePtr& service) -> ui::WidgetPtr {
    auto page = _mountedPage(weak);
    return page ? page->_sheetRowFooter(page->context(), service) : nullptr;
  };
  return data;
}

}  // namespace korvel::app
