/*
 * Builds the card from its props alone and keeps no state. Changes come back as a new set of props
 * from the opener, and the two buttons only call the actions it passed. One chip helper draws both
 * the program chips and the closing count, so they share one look. Keys made from the preset id
 * tie the card and its buttons to their preset when the list around them changes.
 */
#include "app/pages/settings/app_route_preset_editor/app_route_preset_card.h"

#include <algorithm>
#include <utility>

#include "app/pages/settings/app_route_preset_editor/app_route_icon.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/settings/settings_colors.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;

namespace {

// Wraps a string as a value key, so two builds that give the same name produce equal keys.
ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Fixes the app's font family in one place; callers choose just colour, size and weight.
ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// A compact chip: an optional leading widget and a label on one line.
ui::WidgetPtr chip(ui::WidgetPtr leading, const std::string& label) {
  ui::WidgetList children;
  // A null leading widget also drops the gap of 6, so the count chip has no empty space before its
  // text.
  if (leading) {
    children.push_back(std::move(leading));
    children.push_back(ui::SizedBox::create({.width = 6}));
  }
  // Flexible lets the label shrink to the room left beside the icon, so a long program name ends
  // in an ellipsis instead of overflowing the chip.
  children.push_back(ui::Flexible::create({.child = ui::Text::create({.data = label,
                                                                      .style = style(KorvelPalette::white, 12),
                                                                      .maxLines = 1,
                                                                      .overflow = ui::TextOverflow::ellipsis})}));
  // The row takes its minimum width, so a short label gives a narrow chip, while 160 is the limit
  // for a long one.
  return ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 4}),
       .decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .constraints = ui::BoxConstraints{.maxWidth = 160},
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(children)})});
}

}  // namespace

// The base class is initialised before the props member, so the id is read from p before p is
// moved from. Moving p any earlier would leave the key to be made from an emptied preset.
AppRoutePresetCard::AppRoutePresetCard(AppRoutePresetCardProps p)
    : StatelessWidget(ui::ValueKey<std::string>::make(p.preset.id())), props(std::move(p)) {}

ui::WidgetPtr AppRoutePresetCard::build(ui::BuildContext& context) const {
  // Looked up through the context on each build, so the texts are those of the language in force
  // there.
  const l10n::Localizations& texts = ui::Localizations::of(context);
  const AppRoutePreset& preset = props.preset;
  // A reference into props, which are const and live as long as the card; nothing is copied for
  // the build.
  const std::vector<std::string>& keys = preset.packages();

  // Expanded gives the caption the width left over and so pushes the delete button to the right
  // edge. For a preset with id p1 the button's key is "delete-p1".
  ui::WidgetPtr caption = ui::Row::create(
      {.children = {ui::Icon::create({.icon = AppIcons::desktopWindows, .size = 16, .color = KorvelPalette::muted}),
                    ui::SizedBox::create({.width = 6}),
                    ui::Expanded::create({.child = ui::Text::create({.data = texts.tr("app_routes_flow"),
                                                                     .style = style(KorvelPalette::muted, 12, ui::FontWeight::w600),
                                                                     .maxLines = 1,
                                                                     .overflow = ui::TextOverflow::ellipsis})}),
                    ui::IconButton::create({.key = keyed(std::string(kDeleteKeyPrefix) + preset.id()),
                                            .icon = ui::Icons::close,
                                            .onPressed = props.onDelete,
                                            .iconSize = 18,
                                            .size = 32,
                                            .color = KorvelPalette::muted,
                                            .tooltip = texts.tr("location_split_delete")})}});
  // Same layout as the caption row, so the edit button stands under the delete button. Both have
  // size 32, which keeps the two rows aligned at the right.
  ui::WidgetPtr title = ui::Row::create(
      {.children = {ui::Icon::create({.icon = AppIcons::apps, .size = 20, .color = KorvelPalette::caption}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Expanded::create({.child = ui::Text::create({.data = preset.name(),
                                                                     .style = style(KorvelPalette::white, 16, ui::FontWeight::w700),
                                                                     .maxLines = 1,
                                                                     .overflow = ui::TextOverflow::ellipsis})}),
                    ui::IconButton::create({.key = keyed(std::string(kEditKeyPrefix) + preset.id()),
                                            .icon = AppIcons::edit,
                                            .onPressed = props.onEdit,
                                            .iconSize = 18,
                                            .size = 32,
                                            .color = KorvelPalette::caption,
                                            .tooltip = texts.tr("app_routes_edit")})}});
  ui::WidgetList chips;
  // With 6 programs this is 4 and the count chip below gets 2; with 3 programs it is 3 and there
  // is no count chip. Taking the minimum keeps the loop inside the list when the preset has fewer
  // programs than the limit, or none.
  const std::size_t shown = std::min(keys.size(), kChipLimit);
  for (std::size_t i = 0; i < shown; ++i) {
    // Labels are looked up by key and may lack an entry; the chip then shows the program key
    // itself, so the program stays recognisable.
    auto label = preset.labels().find(keys[i]);
    chips.push_back(chip(AppRouteIcon::create({.programKey = keys[i], .size = 20, .loadIcon = props.loadIcon}),
                         label != preset.labels().end() ? label->second : keys[i]));
  }
  // The strict comparison matters: exactly 4 programs fill the limit and leave no remainder. It
  // also keeps the unsigned subtraction below from wrapping around.
  if (keys.size() > kChipLimit) {
    chips.push_back(chip(nullptr, texts.tr("app_routes_more",
                                           l10n::Args::positional({std::to_string(keys.size() - kChipLimit)}))));
  }
  ui::WidgetList rows{caption, title, ui::SizedBox::create({.height = 8}),
                      ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)})};
  // The gap of 12 is added together with the trailing control, so a card without one has no extra
  // space at its bottom.
  if (props.trailing) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(props.trailing);
  }
  // The top and right insets are smaller than the other two because the buttons in the upper rows
  // bring their own space around an 18 icon in a size of 32.
  return ui::Container::create(
      {.padding = ui::EdgeInsets::fromLTRB(14, 6, 8, 14),
       .decoration = ui::BoxDecoration{.color = SettingsColors::card,
                                       .border = ui::Border::all({.color = SettingsColors::outline}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
}

}  // namespace korvel::app
