/*
 * Puts a check icon, a fixed gap and an expanding text in one row, and includes the space below in
 * the widget itself, so a caller can stack lines without adding gaps.
 */
#include "app/features/nopay/flow_bc/page_top/nopay_checked_line.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

ui::WidgetPtr NopayCheckedLine::build(ui::BuildContext&) const {
  // The last line carries the bottom padding too: three lines add 3 x 8 = 24, with the final 8
  // under the last text. Start alignment keeps the check beside the first text line when the text
  // wraps, and Expanded gives the text the bounded width it needs in order to wrap.
  return ui::Padding::create(
      {.key = props.key,
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = kGap})),
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = 1})),
                                              .child = ui::Icon::create({.icon = kCheck, .size = 18, .color = kGood})}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = props.text,
                                                    .style = kitText(14, kText, ui::FontWeight::w700, 1.35)})})}})});
}

}  // namespace korvel::app
