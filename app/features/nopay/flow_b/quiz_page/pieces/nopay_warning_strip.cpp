/*
 * Lays out a warning icon and a text in a tinted, bordered box, with fill, border, icon and text
 * all drawn from the one colour constant so that they change together.
 */
#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_warning_strip.h"

#include "app/features/nopay/flow_b/quiz_page/pieces/nopay_quiz_icons.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

// An empty text still draws the box and its icon, so the caller decides whether the strip belongs
// on the page at all.
ui::WidgetPtr NopayWarningStrip::build(ui::BuildContext&) const {
  // The fill has 12% of the colour and the border 50%, while icon and text use it in full. The row
  // aligns to the top, so the icon stays by the first line when a long text wraps, and Expanded
  // makes the text wrap instead of running past the edge.
  return ui::Container::create(
      {
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
       .decoration = ui::BoxDecoration{.color = kColor.withOpacity(0.12),
                                       .border = ui::Border::all(ui::BorderSide{.color = kColor.withOpacity(0.5), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Icon::create({.icon = NopayQuizIcons::warning, .size = 18, .color = kColor}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = props.text, .style = kitText(13, kColor, ui::FontWeight::w500, 1.35)})})}})});
}

}  // namespace korvel::app
