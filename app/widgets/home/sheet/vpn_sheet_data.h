#pragma once

// VpnSheetData: everything the home screen's services sheet shows and every action it offers,
// built anew by the page on each build. The sheet and the grouped list inside it read only
// this record; they reach the page through its actions and reports alone.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/service_location_label.h"
#include "app/services/split_exits/split_exits.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// One service as the sheet lists it, with its split exits under the adopted location split
// configuration.
struct VpnRoute {
  ActiveServicePtr service;
  std::optional<SplitExits> splitExits;
};
using VpnRouteList = std::vector<VpnRoute>;

// The place texts of one service in one language, copied from its location label.
struct VpnPlace {
  // The country name, else the location; an outside server's IPv4 address.
  std::string name;
  // The city name when it differs from the name.
  std::optional<std::string> city;
  // Two-letter lower-case flag code.
  std::optional<std::string> flagCode;
  // The service's label shown as a badge.
  std::optional<std::string> badge;

  // The name, then " · " and the city when there is one.
  std::string title() const;
  friend bool operator==(const VpnPlace&, const VpnPlace&) = default;
};

// The routes of the services, in order, each with its split exits.
VpnRouteList buildVpnRoutes(const ActiveServiceList& services);
// The label of one service as the sheet draws it, in the texts' language: a free service
// whose record names no place reads "free_service_label", made here on every draw so that
// it follows a change of language.
ServiceLocationLabel vpnServiceLabel(const ActiveService& service, const toolkit::l10n::Localizations& texts);
// The place of one service in the texts' language (vpnServiceLabel).
VpnPlace vpnPlaceOf(const ActiveService& service, const toolkit::l10n::Localizations& texts);
// The one text style of the sheet and its list: "Raleway", line height 1.25, weight 500
// unless given.
toolkit::ui::TextStyle vpnSheetText(toolkit::ui::Color color, double size,
                                    toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w500);

struct VpnSheetData {
  // All the account's services, in the page's order.
  ActiveServiceList services;
  std::optional<std::string> selectedId;
  bool connected = false;
  bool connecting = false;
  std::function<void(const ActiveServicePtr&)> onSelect;
  std::function<void(const ActiveServicePtr&)> onSettings;
  std::function<void()> onAdd;
  // The system's bottom view inset under the sheet, in logical pixels.
  double bottomViewInset = 0;
  // The services that pass the list's source filter.
  ActiveServiceList listServices;
  // Shown in the sheet's collapsed block.
  toolkit::ui::WidgetList notices;
  // Extras and controls of the selected service.
  toolkit::ui::WidgetList activeExtras;
  toolkit::ui::WidgetList activeControls;
  // Placed before and after the groups.
  toolkit::ui::WidgetList listHeader;
  // At the end of the sheet's header row while the list header scrolls with the list (the
  // compact source filter); null for none.
  toolkit::ui::WidgetPtr headerFilter;
  toolkit::ui::WidgetList listFooter;
  // The notice and the footer under one service's row; null for none.
  std::function<toolkit::ui::WidgetPtr(const ActiveServicePtr&)> rowNotice;
  std::function<toolkit::ui::WidgetPtr(const ActiveServicePtr&)> rowFooter;
  // Measured heights of the collapsed block and of the list's content.
  std::function<void(double)> onCollapsedHeight;
  std::function<void(double)> onContentHeight;
  // The list's search is engaged (field focused or query not empty), or no longer.
  std::function<void(bool)> onSearchActive;

  // The routes of all the services, rebuilt on every call.
  VpnRouteList routes() const;
  // The route of the selected service; none without one.
  std::optional<VpnRoute> selectedRoute() const;
  // The routes of the listed services, in the order of `services`.
  VpnRouteList listRoutes() const;
  // The row's footer and notice, each an empty list when its builder gives none.
  toolkit::ui::WidgetList footersFor(const VpnRoute& route) const;
  toolkit::ui::WidgetList noticesFor(const VpnRoute& route) const;
};

}  // namespace korvel::app
