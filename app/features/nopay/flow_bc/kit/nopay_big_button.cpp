/*
 * Draws the main action as a gradient face with a label and wraps it in the shared pressable,
 * which handles the tap. Height and radius come from the caller, and the colours are fixed.
 */
#include "app/features/nopay/flow_bc/kit/nopay_big_button.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/painting/decoration/box_shadow.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

ui::WidgetPtr NopayBigButton::build(ui::BuildContext&) const {
  // The same radius goes to the pressable's ring below, so the ring follows the corners of the
  // face; change both together.
  ui::BoxDecoration face{.borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(props.radius))};
  face.gradient = ui::LinearGradient{.begin = ui::Alignment::topLeft,
                                     .end = ui::Alignment::bottomRight,
                                     .colors = {KorvelPalette::accent, KorvelPalette::accentFace}};
  // The shadow is the accent itself at 35 percent, moved 6 down, so it reads as a glow under the
  // button.
  face.boxShadow = {ui::BoxShadow{.color = KorvelPalette::accent.withOpacity(0.35),
                                  .offset = ui::Offset(0, 6),
                                  .blurRadius = 18}};
  // Infinite width asks for all the parent allows, so the parent decides how wide the button is.
  // Two lines of 16 at line height 1.2 take 38.4, which fits the default height of 56; a much
  // lower height would not hold a wrapped label.
  ui::WidgetPtr button = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 18})),
       .decoration = face,
       .width = ui::BoxConstraints::kInfinity,
       .height = props.height,
       .child = ui::Text::create({.data = props.label,
                                  .style = kitText(16, kText, ui::FontWeight::w700, 1.2),
                                  .textAlign = ui::TextAlign::center,
                                  .maxLines = 2,
                                  .overflow = ui::TextOverflow::ellipsis})});
  // Pressing an action-less button does nothing; it keeps the enabled look on purpose.
  return pressable({.onPressed = props.onTap, .ringRadius = props.radius}, std::move(button));
}

}  // namespace korvel::app
