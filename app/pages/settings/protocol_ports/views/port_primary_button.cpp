/*
 * Draws a button whose look and whose ability to act are decided apart. An action without busy
 * gives both the gradient and the tap; busy keeps the bright look but takes the tap away; neither
 * gives a flat, faded face. build() works from the inside out: face, padded body, text button,
 * focus ring and, last, the width.
 */
#include "app/pages/settings/protocol_ports/views/port_primary_button.h"

#include <limits>

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PortPrimaryButton::build(ui::BuildContext&) const {
  // Busy overrides the action, so a second tap cannot start the work again while the caller keeps
  // busy set.
  const bool enabled = static_cast<bool>(props.onPressed) && !props.busy;
  const double height = props.compact ? 44 : 52;
  // Both branches are wrapped in WidgetPtr because the conditional operator needs one common type.
  ui::WidgetPtr face =
      props.busy
          ? ui::WidgetPtr(ui::SizedBox::create({.width = 20,
                                                .height = 20,
                                                .child = ui::CircularProgressIndicator::create(
                                                    {.color = ui::Color{0xFFFFFFFF}, .strokeWidth = 2.2, .size = 20})}))
          : ui::WidgetPtr(ui::Text::create({.data = props.label,
                                            .style = portTextStyle(props.compact ? 14 : 15.5, ui::FontWeight::w700),
                                            .maxLines = 1}));
  // Colour and gradient exclude each other: one is set exactly when the other is nullopt. Busy
  // without an action still shows the gradient.
  ui::WidgetPtr body = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = props.compact ? 20.0 : 24.0})),
       .decoration = ui::BoxDecoration{.color = enabled || props.busy ? std::nullopt
                                                                      : std::optional<ui::Color>(ui::Color{0x1FFFFFFF}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14)),
                                       .gradient = enabled || props.busy
                                                       ? std::optional<ui::Gradient>(ui::LinearGradient{
                                                             .colors = {ui::Color{0xFF4F7BFF}, ui::Color{0xFF2557D6}}})
                                                       : std::nullopt},
       .height = height,
       .child = std::move(face)});
  // The body brings its own padding and paint, so the button's padding is zero and its background
  // transparent. The empty function is what makes it ignore taps.
  ui::WidgetPtr button = ui::TextButton::create(
      {.onPressed = enabled ? props.onPressed : std::function<void()>(),
       .style = {.backgroundColor = ui::Color{0x00000000},
                 .foregroundColor = ui::Color{0xFFFFFFFF},
                 .cornerRadius = 14,
                 .padding = ui::EdgeInsets::all(0),
                 .minHeight = height},
       .child = ui::Opacity::create({.opacity = enabled || props.busy ? 1.0 : 0.55, .child = std::move(body)})});
  // The ring's radius of 14 has to match the button and the body, or it would not follow their
  // corners.
  ui::WidgetPtr ring = TvFocusRing::create({.borderRadius = 14, .child = std::move(button)});
  if (props.compact) return ring;
  return ui::SizedBox::create({.width = std::numeric_limits<double>::infinity(), .child = std::move(ring)});
}

}  // namespace korvel::app
