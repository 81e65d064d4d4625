/*
 * Draws one answer as a single-line pill of fixed height that hugs its text and shortens it with
 * an ellipsis when space runs out.
 */
#include "app/features/nopay/flow_bc/kit/nopay_answer_chip.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

// The corner radius is half the height, 24 / 2 = 12, which makes the ends full half circles; it
// follows kHeight if that changes. The row takes its minimum width, and the Flexible around the
// text lets it shrink below its natural width, without which a long answer would overflow instead
// of being cut.
ui::WidgetPtr NopayAnswerChip::build(ui::BuildContext&) const {
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 10})),
       .decoration = ui::BoxDecoration{.color = kFaint,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kHeight / 2))},
       .height = kHeight,
       // A row as wide as its text, the text centred in the pill's height.
       .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {ui::Flexible::create({.child = ui::Text::create(
                                                                        {.data = props.text,
                                                                         .style = kitText(12, kText, ui::FontWeight::w600),
                                                                         .maxLines = 1,
                                                                         .overflow = ui::TextOverflow::ellipsis})})}})});
}

}  // namespace korvel::app
