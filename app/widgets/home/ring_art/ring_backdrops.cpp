/*
 * Turns the phase and the box side into three backdrops, with each measure taken from
 * ringArtGeometry() so that they stay in proportion to the ring image. The glow and the disc are
 * decorations that an AnimatedContainer blends when the phase changes. The halo is instead painted
 * anew from the loop value that ArtLoop passes to its builder.
 */
#include "app/widgets/home/ring_art/ring_backdrops.h"

#include <chrono>

#include "app/widgets/home/animation/art_loop.h"
#include "app/widgets/home/ring_art/halo_painter.h"
#include "app/widgets/home/ring_art/ring_art_geometry.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kGreen{0xFF3DDC84};

// Align gives the square loose constraints, so it keeps its side even when the parent forces a
// larger size.
ui::WidgetPtr centred(double side, ui::WidgetPtr child) {
  return ui::IgnorePointer::create(
      {.child = ui::Align::create({.alignment = ui::Alignment::center, .child = ui::SizedBox::square(side, std::move(child))})});
}

}  // namespace

ui::WidgetPtr VpnRingGlow::build(ui::BuildContext&) const {
  const double side = ringArtGeometry(props.size).glow;
  const double image = ringArtGeometry(props.size).image;
  const bool on = props.phase == ConnectLabelPhase::on;
  // Off keeps the same shadow and gradient at opacity 0 rather than dropping them, so the change
  // blends between matching parts. For a box of 300 the image is 236, the glow 226.56 across and
  // the blur 37.76.
  ui::BoxDecoration decoration{
      .boxShadow = {ui::BoxShadow{.color = kGreen.withOpacity(on ? 0.38 : 0),
                                  .blurRadius = 0.16 * image,
                                  .spreadRadius = on ? 0.015 * image : 0}},
      .gradient = ui::RadialGradient{.colors = {kGreen.withOpacity(on ? 0.2 : 0), kGreen.withOpacity(on ? 0.05 : 0)}},
      .shape = ui::BoxShape::circle};
  return centred(side, ui::AnimatedContainer::create(
                           {.decoration = decoration, .duration = std::chrono::milliseconds(400)}));
}

ui::WidgetPtr VpnHaloRings::build(ui::BuildContext&) const {
  const ConnectLabelPhase phase = props.phase;
  // A box of 300 gives 300 / 1.44, about 208.3, while a box of 200 keeps the full image side of
  // 136.
  const double base = ringArtGeometry(props.size).haloBase;
  const double size = props.size;
  return ui::IgnorePointer::create(
      {.child = ui::SizedBox::square(
           size, ArtLoop::create(
                     {.period = std::chrono::milliseconds(phase == ConnectLabelPhase::on ? 4200 : 2600),
                      .running = phase != ConnectLabelPhase::off,
                      .followPeriod = false,
                      .builder = [phase, base](ui::BuildContext&, double t) -> ui::WidgetPtr {
                        // The new painter for each loop value is compared with the last one in
                        // shouldRepaint(), which is what triggers the redraw.
                        return ui::CustomPaint::create(
                            {.painter = std::make_shared<const HaloPainter>(phase, base, t)});
                      }}))});
}

ui::WidgetPtr VpnInnerDisc::build(ui::BuildContext&) const {
  const double side = ringArtGeometry(props.size).disc;
  const ConnectLabelPhase phase = props.phase;
  // Colour and opacity both depend on the phase, and the container blends them together.
  const double opacity = phase == ConnectLabelPhase::on ? 0.2 : phase == ConnectLabelPhase::off ? 0.1 : 0.12;
  return centred(side, ui::AnimatedContainer::create(
                           {.decoration = ui::BoxDecoration{.color = ringPhaseColour(phase).withOpacity(opacity),
                                                            .shape = ui::BoxShape::circle},
                            .duration = std::chrono::milliseconds(500)}));
}

}  // namespace korvel::app
