#include "app/widgets/home/sheet/vpn_source_filter.h"

#include <algorithm>

#include "app/features/business/business_state.h"
#include "app/widgets/home/sheet/vpn_list_groups.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::vector<std::string> vpnSourceKeys(const ActiveServiceList& services) {
  std::vector<std::string> keys;
  for (const ActiveServicePtr& service : services) {
    if (!service) continue;
    std::string key = vpnGroupSourceKey(*service);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  return keys;
}

ActiveServiceList filterVpnSources(const ActiveServiceList& services, const std::string& source, bool /*freeOffered*/) {
  const std::vector<std::string> keys = vpnSourceKeys(services);
  const bool effective = keys.size() >= 2 && std::find(keys.begin(), keys.end(), source) != keys.end();
  if (!effective || source == "all") return services;
  ActiveServiceList out;
  for (const ActiveServicePtr& service : services) {
    if (service && vpnGroupSourceKey(*service) == source) out.push_back(service);
  }
  return out;
}

namespace {

VpnGroupKind kindOfSource(const std::string& key) {
  if (key == "shared") return VpnGroupKind::shared;
  if (key == "friends") return VpnGroupKind::guest;
  if (key == "free") return VpnGroupKind::free;
  if (key.starts_with("company:")) return VpnGroupKind::corporate;
  return VpnGroupKind::personal;
}

std::string labelOfSource(const std::string& key, const ActiveServiceList& services,
                          const toolkit::l10n::Localizations& texts) {
  if (key == "all") return texts.tr("vpn_sheet_filter_all");
  if (key.starts_with("company:")) {
    for (const ActiveServicePtr& service : services) {
      if (!service || vpnGroupSourceKey(*service) != key) continue;
      if (service->corporateCompanyName()) return *service->corporateCompanyName();
      if (auto company = BusinessState::instance().companyForService(service->id())) return *company;
    }
    return texts.tr("vpn_source_company");
  }
  return texts.tr("vpn_source_" + key);
}

}  // namespace

ui::WidgetPtr VpnSourceFilter::build(ui::BuildContext& context) const {
  std::vector<std::string> keys = vpnSourceKeys(props.services);
  if (keys.size() < 2) return ui::SizedBox::shrink();
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::string chosen = std::find(keys.begin(), keys.end(), props.selected) != keys.end() ? props.selected : "all";
  keys.insert(keys.begin(), "all");
  ui::WidgetList chips;
  for (const std::string& key : keys) {
    const bool on = key == chosen;
    const ui::Color color = key == "all" ? ui::Color(0xFF90CDF4) : vpnKindLook(kindOfSource(key)).color;
    ui::WidgetList row;
    if (key != "all") {
      row.push_back(ui::Icon::create({.icon = vpnKindLook(kindOfSource(key)).icon, .size = 13, .color = color}));
      row.push_back(ui::SizedBox::create({.width = 5}));
    }
    row.push_back(ui::Text::create({.data = labelOfSource(key, props.services, texts),
                                    .style = ui::TextStyle{.color = on ? KorvelPalette::white : color,
                                                           .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                           .fontSize = 12.5,
                                                           .fontWeight = ui::FontWeight::w600}}));
    const auto onChanged = props.onChanged;
    chips.push_back(ui::GestureDetector::create(
        {.key = ui::ValueKey<std::string>::make("vpn-source-" + key),
         .onTap =
             [onChanged, key] {
               if (onChanged) onChanged(key);
             },
         .child = ui::Container::create(
             {.padding = ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 5}),
              .decoration = ui::BoxDecoration{.color = color.withOpacity(on ? 0.32 : 0.10),
                                              .border = ui::Border::all({.color = color.withOpacity(on ? 0.8 : 0.3)}),
                                              .borderRadius = ui::BorderRadius::circular(14)},
              .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(row)})})}));
  }
  return ui::Padding::create(
      {.key = ui::ValueKey<std::string>::make("vpn-source-filter"),
       .padding = ui::EdgeInsets::fromLTRB(16, props.sheetStyle ? 8 : 0, 16, 4),
       .child = ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)})});
}

}  // namespace korvel::app
