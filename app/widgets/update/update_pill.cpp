/*
 * Builds the pill from the inside out: an optional icon and its gap, then one line of text, then
 * the rounded gradient face with its width limit, and last the pressable around it. It holds no
 * state, and the tap goes straight to the callback from the props.
 */
#include "app/widgets/update/update_pill.h"

#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr UpdatePill::build(ui::BuildContext&) const {
  ui::WidgetList content;
  // The icon and its 5 unit gap come as a pair, so a pill without an icon has no stray space
  // before its text.
  if (props.icon) {
    content.push_back(ui::Icon::create({.icon = *props.icon, .size = 14, .color = KorvelPalette::white}));
    content.push_back(ui::SizedBox::create({.width = 5}));
  }
  // Flexible lets the text be narrower than it asks for, so a long translation ends in an
  // ellipsis. At the 150 limit, padding takes 24 and leaves 126 for the text, or 107 beside an
  // icon and its gap.
  content.push_back(ui::Flexible::create({.child = ui::Text::create({.data = props.text,
                                                                     .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                                            .fontFamily = KorvelPalette::kFontFamily,
                                                                                            .fontSize = 12,
                                                                                            .fontWeight = ui::FontWeight::w700},
                                                                     .maxLines = 1,
                                                                     .overflow = ui::TextOverflow::ellipsis})}));
  // 150 is an upper bound: the row's minimum main axis size lets a short text make a short pill.
  ui::WidgetPtr face = ui::ConstrainedBox::create(
      {.constraints = ui::BoxConstraints{.maxWidth = 150},
       .child = ui::Container::create(
           {.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 6}),
            .decoration = ui::BoxDecoration{.borderRadius = ui::BorderRadius::circular(999),
                                            .gradient = ui::LinearGradient{.colors = {KorvelPalette::accent,
                                                                                      KorvelPalette::accentFace}}},
            .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(content)})})});
  // The ring takes the same radius as the face, so both have fully rounded ends.
  return pressable({.onPressed = props.onTap, .ringRadius = 999}, std::move(face));
}

}  // namespace korvel::app
