/*
 * Draws a short mark as a small green pill, sized by its text and padding.
 */
#include "app/features/nopay/flow_bc/kit/nopay_badge.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

// No height is fixed here, so the radius is simply far larger than any half height, which keeps
// the ends round. The ground is the text's own green at 14 percent.
ui::WidgetPtr NopayBadge::build(ui::BuildContext&) const {
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 7, .vertical = 2})),
       .decoration = ui::BoxDecoration{.color = kGood.withOpacity(0.14),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(999))},
       .child = ui::Text::create({.data = props.text, .style = kitText(11, kGood, ui::FontWeight::w700), .maxLines = 1})});
}

}  // namespace korvel::app
