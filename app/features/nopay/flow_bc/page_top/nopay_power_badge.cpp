/*
 * Draws the emblem as one circular container whose decoration is put together in steps (ring,
 * gradient, outer shadow) and then centres it. Only the icon and the key vary between uses; the
 * sizes and colours are fixed.
 */
#include "app/features/nopay/flow_bc/page_top/nopay_power_badge.h"

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "platform/toolkit/ui/painting/decoration/box_shadow.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

ui::WidgetPtr NopayPowerBadge::build(ui::BuildContext&) const {
  ui::BoxDecoration glow{.border = ui::Border::all({.color = kAccent.withOpacity(0.55), .width = 2}),
                         .shape = ui::BoxShape::circle};
  // Colours and stops pair up by position, so both lists need the same length. The face colour is
  // solid at 0.6 and falls to 0.35 opacity at 1.0; halfway between, at 0.8, it is about 0.68.
  glow.gradient = ui::RadialGradient{.radius = 0.6,
                                     .colors = {kAccent, KorvelPalette::accentFace, KorvelPalette::accentFace.withOpacity(0.35)},
                                     .stops = {0.0, 0.6, 1.0}};
  glow.boxShadow = {ui::BoxShadow{.color = kAccent.withOpacity(0.35), .blurRadius = 28}};
  // A stretching column, such as the one in nopayPageFrame, would force its full width on the
  // badge. Center takes that width itself and lets the container keep its 94 by 94.
  return ui::Center::create({.key = props.key,
                             .child = ui::Container::create(
                                 {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                                  .decoration = glow,
                                  .width = kSize,
                                  .height = kSize,
                                  .child = ui::Icon::create({.icon = props.icon, .size = kIconSize, .color = kText})})});
}

}  // namespace korvel::app
