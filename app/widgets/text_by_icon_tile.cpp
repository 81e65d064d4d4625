#include "app/widgets/text_by_icon_tile.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {
ui::KeyRef kArrowKey() {
  static const ui::KeyRef key = ui::ValueKey<std::string>::make("text-by-icon-tile-arrow");
  return key;
}
}  // namespace

ui::WidgetPtr TextByIconTile::build(ui::BuildContext& context) const {
  const TextByIconTileProps& p = props;
  ui::WidgetPtr title = ui::Text::create({.data = p.title,
                                          .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                 .fontFamily = KorvelPalette::kFontFamily,
                                                                 .fontSize = 15,
                                                                 .fontWeight = ui::FontWeight::w700},
                                          .maxLines = 2,
                                          .overflow = ui::TextOverflow::ellipsis});
  if (p.draxoBadge) {
    title = ui::Row::create({.children = {ui::Flexible::create({.child = std::move(title)}),
                                          ui::SizedBox::create({.width = 6}), p.draxoBadge}});
  }
  ui::WidgetList lines{std::move(title)};
  // An empty subtitle takes no line: the title then sits on the tile's centre line beside
  // the badge rather than above it.
  if (!p.subtitle.empty()) lines.push_back(ui::Text::create({.data = p.subtitle,
                                             .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                                    .fontFamily = KorvelPalette::kFontFamily,
                                                                    .fontSize = 12},
                                             .maxLines = 2,
                                             .overflow = ui::TextOverflow::ellipsis}));
  ui::WidgetList row;
  if (p.leadingBadge) {
    row.push_back(p.leadingBadge);
    row.push_back(ui::SizedBox::create({.width = 12}));
  }
  row.push_back(ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                   .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                   .children = std::move(lines)})}));
  if (p.trailing) {
    row.push_back(ui::SizedBox::create({.width = kTrailingGap}));
    row.push_back(p.trailing);
  } else if (p.trailingArrow) {
    // The chevron points on, towards the row's end: left in a right-to-left page.
    const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
    row.push_back(ui::Icon::create({.key = kArrowKey(), .icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight,
                                    .size = 22, .color = KorvelPalette::muted}));
  }
  ui::WidgetPtr body = ui::SizedBox::create({
      .width = ui::BoxConstraints::kInfinity,
      .child = ui::ConstrainedBox::create({
          .constraints = ui::BoxConstraints{.minHeight = kMinHeight},
          .child = ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
                                        .child = ui::Row::create({.children = std::move(row)})}),
      }),
  });
  return pressable({.onPressed = p.onPressed, .ringRadius = 0}, std::move(body));
}

}  // namespace korvel::app
