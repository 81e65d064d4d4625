/*
 * Draws three small stateless views about speed limits: a pill, an info box and a hint that may be
 * a link. They share two helpers, one for the text style and one for text that gives way to the
 * space left in a row. The views hold nothing between builds; whether the hint can be tapped is
 * decided at each build by whether its action is set.
 */
#include "app/widgets/sharing/speed_limit_views.h"

#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

const ui::IconData kSpeed{0xe9e4};
const ui::IconData kInfo{0xe88e};
const ui::IconData kRestart{0xf053};

// Fixes the font family for the texts here, so callers choose just size, colour, weight and
// decoration. Without a decoration argument the field stays unset.
ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500,
                    std::optional<ui::TextDecoration> decoration = std::nullopt) {
  return ui::TextStyle{.color = color,
                       .fontFamily = KorvelPalette::kFontFamily,
                       .fontSize = size,
                       .fontWeight = weight,
                       .decoration = decoration};
}

// The Flexible lets the text shrink to what the icon and gap leave over, and then end in an
// ellipsis instead of running past the row. It has to be a direct child of a Row or Column, as it
// is for its callers. Despite the name, maxLines can raise the limit: the note passes 4 and the
// hint 3.
ui::WidgetPtr oneLine(std::string text, ui::TextStyle textStyle, int maxLines = 1) {
  return ui::Flexible::create({.child = ui::Text::create({.data = std::move(text),
                                                          .style = std::move(textStyle),
                                                          .maxLines = maxLines,
                                                          .overflow = ui::TextOverflow::ellipsis})});
}

}  // namespace

// The row takes its minimum width, so the pill is as wide as its icon, gap and text plus 8 of
// padding on either side, and does not stretch across its parent.
ui::WidgetPtr SpeedLimitBadge::build(ui::BuildContext&) const {
  return ui::Container::create({
      .key = props.key,
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3})),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.16),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
      .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                .children = {ui::Icon::create({.icon = kSpeed, .size = 12, .color = KorvelPalette::caption}),
                                             ui::SizedBox::create({.width = 4}),
                                             oneLine(props.text, style(11, KorvelPalette::caption, ui::FontWeight::w700))}}),
  });
}

ui::WidgetPtr SpeedLimitDraxoNote::build(ui::BuildContext& context) const {
  const std::string text = ui::Localizations::of(context).tr("speed_limit_draxo_only");
  return ui::Container::create({
      .key = ui::ValueKey<std::string>::make(kKey),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
      .child = ui::Row::create({.children = {ui::Icon::create({.icon = kInfo, .size = 18, .color = KorvelPalette::caption}),
                                             ui::SizedBox::create({.width = 8}),
                                             oneLine(text, style(13, KorvelPalette::caption), 4)}}),
  });
}

ui::WidgetPtr SpeedLimitRecreateHint::build(ui::BuildContext& context) const {
  const std::string text = ui::Localizations::of(context).tr("speed_limit_recreate_hint");
  // Without an action the hint is plain text under the caller's key. It does not carry kLinkKey,
  // so finding that key means the hint can be tapped.
  if (!props.onTap) {
    return ui::Text::create({.key = props.key, .data = text, .style = style(12, KorvelPalette::muted)});
  }
  ui::WidgetPtr row = ui::Row::create(
      {.children = {ui::Icon::create({.icon = kRestart, .size = 16, .color = KorvelPalette::warning}),
                    ui::SizedBox::create({.width = 6}),
                    oneLine(text, style(12, KorvelPalette::warning, ui::FontWeight::w700, ui::TextDecoration::underline), 3)}});
  // The pressable wraps the finished row, so icon, gap and text form one target. The visible text
  // is also its semantic label.
  return ui::KeyedSubtree::create({.key = ui::ValueKey<std::string>::make(kLinkKey),
                                   .child = pressable({.onPressed = props.onTap, .ringRadius = 8, .semanticLabel = text},
                                                      std::move(row))});
}

}  // namespace korvel::app
