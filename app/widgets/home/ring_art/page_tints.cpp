/*
 * Builds two backgrounds that differ in shape but share the phase colour and one change duration.
 * Each works out its gradient from the current phase and hands it to an AnimatedContainer, which
 * blends from the previous decoration when the phase changes. The strength follows the phase as
 * well: strongest when on, weakest when off.
 */
#include "app/widgets/home/ring_art/page_tints.h"

#include <algorithm>
#include <chrono>

#include "app/widgets/home/ring_art/ring_art_geometry.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr auto kChange = std::chrono::milliseconds(500);

double washOpacity(ConnectLabelPhase phase) {
  return phase == ConnectLabelPhase::on ? 0.26 : phase == ConnectLabelPhase::off ? 0.16 : 0.2;
}

double topLightOpacity(ConnectLabelPhase phase) {
  return phase == ConnectLabelPhase::on ? 0.34 : phase == ConnectLabelPhase::off ? 0.24 : 0.3;
}

}  // namespace

ui::WidgetPtr VpnStatusWash::build(ui::BuildContext&) const {
  // Copied so that the builder, which runs later during layout, holds its own value.
  const ConnectLabelPhase phase = props.phase;
  return ui::IgnorePointer::create(
      {.child = ui::LayoutBuilder::create({.builder = [phase](ui::BuildContext&, const ui::BoxConstraints& limits) {
         // The container has no child to size it, so it takes the largest size allowed; both
         // limits must be finite.
         const double width = limits.maxWidth;
         const double height = limits.maxHeight;
         // On a page of 360 by 800 the wash is centred 248 from the top and reaches 342. It ends
         // in the same colour at opacity 0, so the hue holds while it fades.
         const ui::Color colour = ringPhaseColour(phase);
         // RadialGradient's radius is a fraction of the shorter side; its centre an alignment.
         const ui::RadialGradient wash{.center = ui::Alignment(0, -0.38),
                                       .radius = 0.95,
                                       .colors = {colour.withOpacity(washOpacity(phase)), colour.withOpacity(0)}};
         return ui::AnimatedContainer::create({.decoration = ui::BoxDecoration{.gradient = wash},
                                               .width = width,
                                               .height = height,
                                               .duration = kChange});
       }})});
}

ui::WidgetPtr VpnTopLight::build(ui::BuildContext&) const {
  const ui::Color colour = ringPhaseColour(props.phase);
  const double x = topLightOpacity(props.phase);
  // When on, the opacity is 0.34 at the top edge, 0.119 about 160 down and 0 at 380, so most of
  // the light stays near the top.
  const ui::LinearGradient light{.begin = ui::Alignment::topCenter,
                                 .end = ui::Alignment::bottomCenter,
                                 .colors = {colour.withOpacity(x), colour.withOpacity(0.35 * x), colour.withOpacity(0)},
                                 .stops = {0, 0.42, 1}};
  // Align loosens the page's constraints; without it a tight page height would override kHeight
  // and stretch the band.
  return ui::IgnorePointer::create(
      {.child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                   .child = ui::AnimatedContainer::create({.decoration = ui::BoxDecoration{.gradient = light},
                                                                           .height = kHeight,
                                                                           .duration = kChange})})});
}

}  // namespace korvel::app
