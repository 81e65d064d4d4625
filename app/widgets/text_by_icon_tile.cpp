#include "app/widgets/text_by_icon_tile.h"

#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr TextByIconTile::build(ui::BuildContext&) const {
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
  ui::WidgetPtr subtitle = ui::Text::create({.data = p.subtitle,
                                             .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                                    .fontFamily = KorvelPalette::kFontFamily,
                                                                    .fontSize = 12},
                                             .maxLines = 2,
                                             .overflow = ui::TextOverflow::ellipsis});
  ui::WidgetList row;
  if (p.leadingBadge) {
    row.push_back(p.leadingBadge);
    row.push_back(ui::SizedBox::create({.width = 12}));
  }
  row.push_back(ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                   .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                   .children = {std::move(title), std::move(subtitle)}})}));
  if (p.trailing) {
    row.push_back(p.trailing);
  } else if (p.trailingArrow) {
    row.push_back(ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 22, .color = KorvelPalette::muted}));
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
