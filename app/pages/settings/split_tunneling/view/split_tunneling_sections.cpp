#include "app/pages/settings/split_tunneling/view/split_tunneling_sections.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/pages/settings/split_tunneling/connect/split_connect_action.h"
#include "app/pages/settings/split_tunneling/presets/relay_rule_presets.h"
#include "app/pages/settings/split_tunneling/rules/relay_rule_edits.h"
#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/services/split_exits/split_tunnel_presets.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/settings/settings_colors.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using Page = SplitTunnelingPageState;
using PagePtr = std::shared_ptr<Page>;

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr text(std::string data, double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::Text::create({.data = std::move(data), .style = face(size, color, weight)});
}

// A tap handler that runs `action` on the page while it is still shown.
std::function<void()> onPage(Page& page, std::function<void(PagePtr)> action) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, action = std::move(action)] {
    auto self = std::static_pointer_cast<Page>(weak.lock());
    if (self && self->mounted()) action(self);
  };
}

ui::WidgetPtr card(ui::WidgetPtr child, bool highlighted = false, double width = 1) {
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                       .border = ui::Border::all({.color = highlighted ? SettingsColors::green
                                                                                       : SettingsColors::outline,
                                                                  .width = width}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = std::move(child)});
}

ui::WidgetPtr titleAndSubtitle(std::string title, std::string subtitle) {
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::start,
                             .children = {text(std::move(title), 15, KorvelPalette::white, ui::FontWeight::w700),
                                          ui::SizedBox::create({.height = 3}),
                                          text(std::move(subtitle), 12, KorvelPalette::muted, ui::FontWeight::w400)}});
}

// The subtitle of a rule row: the exit's label when it is a loaded service, else direct.
ui::WidgetPtr ruleDestination(const Page& page, const RelayRoutingRule& rule) {
  if (rule.destinationType == RelayRuleDestinationType::service && rule.destinationServiceId &&
      !rule.destinationServiceId->empty()) {
    if (ActiveServicePtr exit = page.serviceWithId(*rule.destinationServiceId)) {
      return text(page.serviceLabel(*exit), 12, KorvelPalette::caption);
    }
  }
  return ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                          .children = {ui::Icon::create({.icon = AppIcons::block, .size = 14, .color = KorvelPalette::muted}),
                                       ui::SizedBox::create({.width = 4}),
                                       text(page.text("split_tunnel_direct"), 12, KorvelPalette::muted)}});
}

ui::WidgetPtr ruleRow(Page& page, const RelayRoutingRule& rule) {
  const std::string rowKey = std::string(SplitTunnelingPage::kRulePrefix) + rule.id;
  ui::WidgetPtr body = ui::Padding::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 8})),
       .child = ui::Row::create(
           {.children = {ui::Expanded::create({.child = ui::Column::create(
                                                   {.mainAxisSize = ui::MainAxisSize::min,
                                                    .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = {text(rule.target, 14, KorvelPalette::white,
                                                                      ui::FontWeight::w600),
                                                                 ui::SizedBox::create({.height = 2}),
                                                                 ruleDestination(page, rule)}})}),
                         ui::IconButton::create(
                             {.key = key(rowKey + SplitTunnelingPage::kRuleDeleteSuffix),
                              .icon = AppIcons::deleteOutline,
                              .onPressed = onPage(page, [rule](PagePtr p) { deleteRelayRule(p, rule).ignore(); }),
                              .iconSize = 20,
                              .color = KorvelPalette::muted,
                              .semanticLabel = page.text("split_tunnel_delete_rule_confirm")})}})});
  // Application targets are kept as they are: the form edits domains and addresses only.
  std::function<void()> onTap;
  if (rule.targetType != RelayRuleTargetType::app) {
    onTap = onPage(page, [rule](PagePtr p) { addOrEditRelayRule(p, rule).ignore(); });
  }
  // The whole row takes the tap, also where it shows nothing.
  body = ui::ColoredBox::create({.color = ui::Color(0x00000000), .child = std::move(body)});
  return ui::KeyedSubtree::create({.key = key(rowKey), .child = pressable({.onPressed = onTap, .ringRadius = 8}, body)});
}

// A tap that only acts with an owned service.
std::function<void()> withOwned(Page& page, std::function<void(PagePtr)> action) {
  return onPage(page, [action = std::move(action)](PagePtr p) {
    if (p->ownServiceId()) action(p);
  });
}

ui::WidgetPtr chip(ui::KeyRef chipKey, std::string label, std::function<void()> onTap) {
  return ui::ChoiceChip::create({.key = std::move(chipKey),
                                 .label = text(std::move(label), 13, KorvelPalette::white),
                                 .selected = false,
                                 .onSelected = [onTap = std::move(onTap)](bool) { onTap(); },
                                 .showCheckmark = false});
}

}  // namespace

ui::WidgetPtr ruDirectPresetCard(Page& page) {
  const bool active = isRuDirectPresetActive(page);
  ui::WidgetPtr body = ui::Row::create(
      {.children = {ui::Icon::create({.icon = active ? ui::Icons::check : AppIcons::bolt,
                                      .size = 22,
                                      .color = active ? SettingsColors::green : SettingsColors::amber}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = titleAndSubtitle(page.text("split_tunnel_ru_direct_card_title"),
                                                                    page.text("split_tunnel_ru_direct_card_subtitle"))})}});
  return ui::KeyedSubtree::create(
      {.key = key(SplitTunnelingPage::kRuDirectCardKey),
       .child = pressable({.onPressed = withOwned(page, [](PagePtr p) { toggleRuDirectPreset(p).ignore(); }),
                           .ringRadius = 14},
                          card(std::move(body), active, active ? 2 : 1))});
}

ui::WidgetPtr perDeviceSwitchCard(Page& page) {
  const bool on = page.perDeviceOnly;
  auto toggle = [weak = page.weak_from_this()](bool value) {
    auto self = std::static_pointer_cast<Page>(weak.lock());
    if (self && self->mounted()) togglePerDeviceOnly(self, value).ignore();
  };
  return card(ui::Row::create({.children = {ui::Expanded::create({.child = titleAndSubtitle(
                                                                      page.text("split_tunnel_per_device_title"),
                                                                      page.text("split_tunnel_per_device_subtitle"))}),
                                            ui::SizedBox::create({.width = 12}),
                                            ui::Switch::create({.key = key(SplitTunnelingPage::kPerDeviceToggleKey),
                                                                .value = on,
                                                                .onChanged = toggle,
                                                                .activeColor = SettingsColors::green})}}),
              on);
}

ui::WidgetPtr relayRulesCard(Page& page) {
  const std::vector<RelayRoutingRule> shown = page.siteRules();
  if (shown.empty()) {
    return card(ui::Center::create({.child = ui::Padding::create(
                                        {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 10})),
                                         .child = ui::Text::create({.data = page.text("split_tunnel_empty_state"),
                                                                    .style = face(14, KorvelPalette::muted),
                                                                    .textAlign = ui::TextAlign::center})})}));
  }
  ui::WidgetList rows;
  for (const RelayRoutingRule& rule : shown) {
    if (!rows.empty()) rows.push_back(ui::Divider::create({.height = 1, .color = SettingsColors::divider}));
    rows.push_back(ruleRow(page, rule));
  }
  return card(ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}));
}

ui::WidgetPtr ruleActionButtons(Page& page) {
  return ui::Wrap::create(
      {.alignment = ui::WrapAlignment::center,
       .spacing = 12,
       .runSpacing = 8,
       .children = {ui::OutlinedButton::create(
                        {.key = key(SplitTunnelingPage::kAddRuleKey),
                         .onPressed = withOwned(page, [](PagePtr p) { addOrEditRelayRule(p, std::nullopt).ignore(); }),
                         .child = text(page.text("split_tunnel_add_rule"), 14, KorvelPalette::white, ui::FontWeight::w600)}),
                    ui::OutlinedButton::create(
                        {.key = key(SplitTunnelingPage::kApplyPresetKey),
                         .onPressed = withOwned(page, [](PagePtr p) { applyRelayPreset(p).ignore(); }),
                         .child = text(page.text("split_tunnel_apply_preset"), 14, KorvelPalette::white,
                                       ui::FontWeight::w600)})}});
}

ui::WidgetPtr presetChipRow(Page& page) {
  ui::WidgetList chips;
  chips.push_back(chip(key(SplitTunnelingPage::kAndroidAutoChipKey), page.text("split_preset_android_auto_direct"),
                       withOwned(page, [](PagePtr p) { applyAndroidAutoDirectPreset(p).ignore(); })));
  const auto presetChip = [&](const char* prefix, const SplitTunnelPreset& preset) {
    const std::string id = preset.id;
    chips.push_back(chip(key(prefix + id), page.text(preset.nameKey), withOwned(page, [id](PagePtr p) {
                           applyRelayPresetWithDestination(p, id, presetChipDestination(*p, id)).ignore();
                         })));
  };
  for (const SplitTunnelPreset& preset : recommendedSplitTunnelPresets()) {
    presetChip(SplitTunnelingPage::kRecommendedChipPrefix, preset);
  }
  for (const SplitTunnelPreset& preset : quickSplitTunnelPresets()) presetChip(SplitTunnelingPage::kQuickChipPrefix, preset);
  return ui::Column::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {text(page.text("split_tunnel_quick_presets_label"), 13, KorvelPalette::muted, ui::FontWeight::w600),
                    ui::SizedBox::create({.height = 8}),
                    ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)})}});
}

ui::WidgetPtr splitConnectButton(Page& page) {
  ui::WidgetList children{ui::Center::create({.child = PrimaryTextButton::create(
                                                  {.key = key(SplitTunnelingPage::kConnectKey),
                                                   .label = page.text(page.connecting ? "connecting" : "split_tunnel_connect"),
                                                   .onPressed = onPage(page, [](PagePtr p) {
                                                     // Hidden relay rules count: they travel with the split too.
                                                     if (p->connecting || p->rules.empty()) return;
                                                     connectSplitFromPage(p).ignore();
                                                   })})})};
  if (page.connectMessage) {
    children.push_back(ui::SizedBox::create({.height = 10}));
    children.push_back(ui::Text::create({.key = key("split-tunnel-connect-message"),
                                         .data = *page.connectMessage,
                                         .style = face(13, KorvelPalette::caption),
                                         .textAlign = ui::TextAlign::center}));
  }
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
}

}  // namespace korvel::app
