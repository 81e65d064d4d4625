// The route cards (the x2 link's routes matrix, the 1x link's single location) and the two
// offers that lead to the checkout (the x2 upgrade card and the free-plan paywall).

#include <utility>

#include "app/models/service_location_label.h"
#include "app/pages/rire_connect/view/rire_connect_view.h"
#include "app/pages/rire_connect/view/rire_view_kit.h"
#include "app/pages/rire_connect/view/rire_view_values.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app::rire_connect {

namespace {

// From the entry cities on to the exit countries, in the reading direction.
bool rtl(Page& page) { return ui::Directionality::of(page.context()) == ui::TextDirection::rtl; }

ui::WidgetPtr entryChips(Page& page, const std::vector<std::string>& cities) {
  ui::WidgetList chips;
  for (const std::string& code : cities) chips.push_back(entryCityChip(key("rire-entry-chip-" + code), cityChipLabel(page, code)));
  return ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)});
}

ui::WidgetPtr exitChips(const std::vector<std::string>& countries) {
  ui::WidgetList chips;
  for (const std::string& code : countries) chips.push_back(exitCountryChip(key("rire-exit-chip-" + code), code));
  return ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)});
}

// The fixed row of the offers: the three entry cities, an arrow, the six exit countries
// (chips without element keys: they are not the link's routes).
ui::WidgetPtr fixedRouteRow(Page& page) {
  const RireRoutesSummary fixed = rireFixedRoutes();
  ui::WidgetList chips;
  for (const std::string& code : fixed.entryCities) chips.push_back(entryCityChip(nullptr, cityChipLabel(page, code)));
  chips.push_back(ui::Icon::create({.icon = rtl(page) ? Glyphs::west : Glyphs::east, .size = 20, .color = Colors::muted}));
  for (const std::string& code : fixed.exitCountries) chips.push_back(exitCountryChip(nullptr, code));
  return ui::Wrap::create({.spacing = 6, .runSpacing = 6, .crossAxisAlignment = ui::WrapCrossAlignment::center, .children = std::move(chips)});
}

ui::WidgetPtr header(ui::IconData icon, ui::Color color, std::string title, double size) {
  return ui::Row::create({.children = {iconTile(icon, color), hgap(12),
                                       ui::Expanded::create({.child = label(std::move(title), style(size, Colors::text, ui::FontWeight::w700))})}});
}

}  // namespace

std::string cityChipLabel(Page& page, const std::string& code) {
  if (std::optional<std::string> k = rireCityLabelKey(code)) return page.text(*k);
  return text::asciiUpper(code);
}

bool upgradeOffered(const RireSubLink& link) {
  return !link.multiRouteX2 && RireConnectPolicy::instance().isMultiRouteX2Enabled();
}

ui::WidgetPtr buildRoutesMatrixCard(Page& page, const RireSubLink& link, bool compact) {
  const RireRoutesSummary fixed = rireFixedRoutes();
  const RireRoutesSummary summary = link.routesSummary.value_or(fixed);
  const std::vector<std::string>& entries = summary.entryCities.empty() ? fixed.entryCities : summary.entryCities;
  const std::vector<std::string>& exits = summary.exitCountries.empty() ? fixed.exitCountries : summary.exitCountries;
  ui::WidgetList inner{label(page.text("rire_routes_entries_label"), style(12, Colors::muted, ui::FontWeight::w600)), gap(8),
                       entryChips(page, entries), gap(10),
                       ui::Row::create({.children = {ui::Icon::create({.icon = rtl(page) ? Glyphs::southWest : Glyphs::southEast, .size = 18, .color = Colors::muted}), hgap(6),
                                                     ui::Expanded::create({.child = ui::Container::create(
                                                                               {.color = Colors::border, .height = 1})})}}),
                       gap(10), label(page.text("rire_routes_exits_label"), style(12, Colors::muted, ui::FontWeight::w600)), gap(8),
                       exitChips(exits)};
  return card(key("rire-routes-matrix-card"), compact,
              {ui::Wrap::create({.spacing = 10,
                                 .runSpacing = 8,
                                 .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                 .children = {ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                                               .children = {ui::Icon::create({.icon = AppIcons::hub, .size = 20, .color = Colors::accentTeal}), hgap(8),
                                                                            label(page.text("rire_routes_matrix_title"), style(16, Colors::text, ui::FontWeight::w700))}}),
                                              pill(key("rire-routes-total-badge"),
                                                   page.text("rire_routes_total_badge", {{"count", std::to_string(summary.totalRoutes)}}),
                                                   Colors::accentTeal)}}),
               gap(12),
               ui::Container::create({.padding = ui::EdgeInsets::all(12),
                                      .decoration = ui::BoxDecoration{.color = ui::Color(0x0DFFFFFF), .borderRadius = ui::BorderRadius::circular(12)},
                                      .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(inner)})})},
              Colors::border);
}

ui::WidgetPtr buildSingleLocationCard(Page& page, ui::BuildContext& context, bool compact) {
  std::string title = "VPN";
  std::optional<std::string> flag;
  if (ActiveServicePtr service = page._selectedService()) {
    const std::vector<ServiceLocationLabel> labels =
        serviceLocationLabels(ActiveServiceList{service}, ui::Localizations::of(context).languageCode());
    if (!labels.empty()) {
      title = labels.front().title;
      if (labels.front().city) title += " \u00B7 " + *labels.front().city;
      if (labels.front().flagCode && labels.front().flagCode->size() == 2) flag = text::asciiUpper(*labels.front().flagCode);
    }
  }
  ui::WidgetPtr lead = flag ? ServicePlaceFlag::create({.countryCode = text::asciiLower(*flag), .placeName = title, .size = 36})
                            : iconTile(AppIcons::globe, Colors::blue);
  return card(key("rire-single-location-card"), compact,
              {ui::Row::create({.children = {std::move(lead), hgap(12),
                                             ui::Expanded::create({.child = ui::Column::create(
                                                                       {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                        .children = {label(title, style(16, Colors::text, ui::FontWeight::w700), key("rire-single-location-title"), 1),
                                                                                     gap(4), label(page.text("rire_single_route_subtitle"), style(13, Colors::muted))}})}),
                                             hgap(8), pill(key("rire-protocol-tag"), "VLESS / Xray", Colors::muted)}})});
}

ui::WidgetPtr buildUpgradeX2Card(Page& page, bool compact) {
  return card(key("rire-upgrade-x2-card"), compact,
              {header(AppIcons::bolt, Colors::accentTeal, page.text("rire_upgrade_x2_title"), 17), gap(10),
               label(page.text("rire_upgrade_x2_body"), style(14, Colors::muted)), gap(12), fixedRouteRow(page), gap(14),
               filledButton(key("rire-upgrade-x2-button"), AppIcons::bolt, page.text("rire_upgrade_x2_cta"),
                            page.action([](Page& p) { p._openUpgradeCheckout(true); }))});
}

ui::WidgetPtr buildFreePaywallContent(Page& page, bool wide) {
  auto feature = [&page](ui::IconData icon, const char* k) {
    return ui::Padding::create(
        {.padding = ui::EdgeInsets::symmetric({.vertical = 5}),
         .child = ui::Row::create({.children = {ui::Icon::create({.icon = icon, .size = 20, .color = Colors::accentTeal}), hgap(10),
                                                ui::Expanded::create({.child = label(page.text(k), style(14))})}})});
  };
  return card(key("rire-free-paywall-card"), !wide,
              {ui::Row::create({.children = {iconTile(Glyphs::lockOpen, Colors::accentTeal), hgap(12),
                                             pill(key("rire-free-paywall-badge"), page.text("rire_free_paywall_badge"), Colors::accentTeal)}}),
               gap(14), label(page.text("rire_free_paywall_title"), style(wide ? 26 : 20, Colors::text, ui::FontWeight::w700)), gap(8),
               label(page.text("rire_free_paywall_body"), style(14, Colors::muted)), gap(12),
               feature(AppIcons::qrCode, "rire_free_feature_1"), feature(AppIcons::hub, "rire_free_feature_2"),
               feature(AppIcons::devices, "rire_free_feature_3"), gap(12),
               ui::Container::create({.padding = ui::EdgeInsets::all(12),
                                      .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = Colors::border}),
                                                                      .borderRadius = ui::BorderRadius::circular(12)},
                                      .child = fixedRouteRow(page)}),
               gap(16),
               filledButton(key("rire-free-upgrade-button"), AppIcons::bolt, page.text("rire_free_upgrade_cta"),
                            page.action([](Page& p) { p._openUpgradeCheckout(false); }))});
}

}  // namespace korvel::app::rire_connect
