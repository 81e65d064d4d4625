/*
 * Draws a web site link from its props alone and holds no state. The build works from the inside
 * out: the icon badge and the two text lines are made first, moved into an outlined row, and that
 * row is wrapped in the pressable that runs the action. The whole face is therefore one press
 * target, and the end icon has no action of its own.
 */
#include "app/pages/settings/about/about_website_link.h"

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr AboutWebsiteLink::build(ui::BuildContext&) const {
  ui::WidgetPtr badge = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.16),
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .width = 36,
       .height = 36,
       .child = ui::Icon::create({.icon = props.icon, .size = 20, .color = KorvelPalette::caption})});
  // Both lines are cut with an ellipsis instead of wrapping, so a long translation or host name
  // does not make the button taller. The minimum main size keeps the column as high as its two
  // lines.
  ui::WidgetPtr lines = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Text::create({.data = props.label,
                                      .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                             .fontFamily = KorvelPalette::kFontFamily,
                                                             .fontSize = 12},
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis}),
                    ui::SizedBox::create({.height = 2}),
                    ui::Text::create({.data = props.host,
                                      .style = ui::TextStyle{.color = KorvelPalette::white,
                                                             .fontFamily = KorvelPalette::kFontFamily,
                                                             .fontSize = 15,
                                                             .fontWeight = ui::FontWeight::w600},
                                      .maxLines = 1,
                                      .overflow = ui::TextOverflow::ellipsis})}});
  // The width is fixed, and Expanded gives the text what the other parts leave: at most 320 - 28 -
  // 36 - 12 - 8 - 18 = 218. This keeps the end icon at the right edge whatever the text length.
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10}),
       .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = KorvelPalette::accent.withOpacity(0.5)}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .width = kWidth,
       .child = ui::Row::create({.children = {std::move(badge), ui::SizedBox::create({.width = 12}),
                                               ui::Expanded::create({.child = std::move(lines)}),
                                               ui::SizedBox::create({.width = 8}),
                                               ui::Icon::create({.icon = AppIcons::openInNew, .size = 18,
                                                                 .color = KorvelPalette::muted})}})});
  // The ring radius repeats the border's 14 so that the ring follows the outline; change both
  // together. The semantic label joins label and host, so the control is announced as one item.
  return pressable({.onPressed = props.onPressed, .ringRadius = 14, .semanticLabel = props.label + ", " + props.host},
                   std::move(face));
}

}  // namespace korvel::app
