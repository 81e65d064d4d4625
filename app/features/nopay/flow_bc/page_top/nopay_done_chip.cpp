/*
 * Wraps a single text in a padded, outlined container that takes its text and key from the props
 * and keeps no state.
 */
#include "app/features/nopay/flow_bc/page_top/nopay_done_chip.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

ui::WidgetPtr NopayDoneChip::build(ui::BuildContext&) const {
  // The radius is far larger than half the chip's height, so the ends stay fully round whatever
  // the text size. Fill, outline and text all derive from kGood, at 0.12, 0.45 and full strength.
  // A text too long for the line ends in an ellipsis instead of making the pill taller.
  return ui::Container::create(
      {.key = props.key,
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 6})),
       .decoration = ui::BoxDecoration{.color = kGood.withOpacity(0.12),
                                       .border = ui::Border::all({.color = kGood.withOpacity(0.45), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(999))},
       .child = ui::Text::create({.data = props.text,
                                  .style = kitText(13, kGood, ui::FontWeight::w700),
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})});
}

}  // namespace korvel::app
