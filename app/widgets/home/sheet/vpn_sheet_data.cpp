/*
 * Builds the routes, place texts and row extras that the services sheet draws. routes(),
 * selectedRoute() and listRoutes() all start from buildVpnRoutes, which drops null services, so
 * their code can dereference route.service unchecked. Nothing is cached: each call reads the
 * adopted split configuration again.
 */
#include "app/widgets/home/sheet/vpn_sheet_data.h"

#include <set>

#include "app/widgets/korvel_palette.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::string VpnPlace::title() const { return city ? name + " · " + *city : name; }

VpnRouteList buildVpnRoutes(const ActiveServiceList& services) {
  const std::optional<LocationSplitConfig>& config = SplitMissingExitsWatch::instance().adoptedConfig();
  VpnRouteList routes;
  routes.reserve(services.size());
  for (const ActiveServicePtr& service : services) {
    if (!service) continue;
    routes.push_back({.service = service, .splitExits = splitExitsOf(*service, services, config)});
  }
  return routes;
}

ServiceLocationLabel vpnServiceLabel(const ActiveService& service, const toolkit::l10n::Localizations& texts) {
  ServiceLocationLabel label = serviceLocationLabel(service, texts.languageCode());
  // A service that is not free and has no place keeps its empty title.
  if (label.title.empty() && service.isFree()) label.title = texts.tr("free_service_label");
  return label;
}

VpnPlace vpnPlaceOf(const ActiveService& service, const toolkit::l10n::Localizations& texts) {
  ServiceLocationLabel label = vpnServiceLabel(service, texts);
  return {.name = std::move(label.title),
          .city = std::move(label.city),
          .flagCode = std::move(label.flagCode),
          .badge = std::move(label.badge)};
}

ui::TextStyle vpnSheetText(ui::Color color, double size, ui::FontWeight weight) {
  return ui::TextStyle{.color = color,
                       .fontFamily = std::string(KorvelPalette::kFontFamily),
                       .fontSize = size,
                       .fontWeight = weight,
                       .height = 1.25};
}

VpnRouteList VpnSheetData::routes() const { return buildVpnRoutes(services); }

std::optional<VpnRoute> VpnSheetData::selectedRoute() const {
  if (!selectedId) return std::nullopt;
  // The loop keeps the temporary list alive, so moving the match out touches only this call's
  // copy. An id that is no longer in `services` ends in nullopt.
  for (VpnRoute& route : routes()) {
    if (route.service->id() == *selectedId) return std::move(route);
  }
  return std::nullopt;
}

VpnRouteList VpnSheetData::listRoutes() const {
  // Matching goes by id, so the second loop can keep the order of `services`. A listed service
  // missing from `services` yields no route.
  std::set<std::string> listed;
  for (const ActiveServicePtr& service : listServices) {
    if (service) listed.insert(service->id());
  }
  VpnRouteList out;
  for (VpnRoute& route : routes()) {
    if (listed.contains(route.service->id())) out.push_back(std::move(route));
  }
  return out;
}

ui::WidgetList VpnSheetData::footersFor(const VpnRoute& route) const {
  // Calling an unset std::function would throw, so a missing builder is tested before the null
  // widget it may return.
  if (!rowFooter) return {};
  ui::WidgetPtr footer = rowFooter(route.service);
  if (!footer) return {};
  return {std::move(footer)};
}

ui::WidgetList VpnSheetData::noticesFor(const VpnRoute& route) const {
  if (!rowNotice) return {};
  ui::WidgetPtr notice = rowNotice(route.service);
  if (!notice) return {};
  return {std::move(notice)};
}

}  // namespace korvel::app
