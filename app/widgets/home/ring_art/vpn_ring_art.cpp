/*
 * Builds the animated art from a design, a phase and a box size. ringArtLoop settles how long a
 * loop lasts and whether it runs, and ringArtGeometry gives the side of the square. build passes
 * both on to an ArtLoop, whose builder makes a new painter for the progress value it receives. The
 * painters hold no clock of their own: phase and progress reach them as plain arguments.
 */
#include "app/widgets/home/ring_art/vpn_ring_art.h"

#include "app/widgets/home/animation/art_loop.h"
#include "app/widgets/home/ring_art/globe_painter.h"
#include "app/widgets/home/ring_art/jelly_painter.h"
#include "app/widgets/home/ring_art/liquid_painter.h"
#include "app/widgets/home/ring_art/ring_art_geometry.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using std::chrono::milliseconds;

// Busy is tested before off, so the periods read as busy, then off, then what remains, which is
// on.
RingArtLoop ringArtLoop(RingArtDesign design, ConnectLabelPhase phase) {
  const bool busy = isBusyPhase(phase);
  const bool off = phase == ConnectLabelPhase::off;
  switch (design) {
    case RingArtDesign::jelly:
      return {.period = milliseconds(busy ? 1700 : off ? 6000 : 4600), .running = true};
    case RingArtDesign::liquid:
      return {.period = milliseconds(busy ? 3200 : 5200), .running = !off};
    case RingArtDesign::globe:
      break;
  }
  // The globe's loop stands after the switch, so the function returns a value on every path.
  return {.period = milliseconds(busy ? 3600 : 5200), .running = !off};
}

ui::WidgetPtr VpnRingArt::build(ui::BuildContext&) const {
  // The props are copied into locals because the builder below is kept and called after build has
  // returned. It captures these copies and not the widget.
  const RingArtDesign design = props.design;
  const ConnectLabelPhase phase = props.phase;
  const std::optional<std::string> flag = props.flagCode;
  const RingArtLoop loop = ringArtLoop(design, phase);
  // The side is 0 for a box of 64 or less, where the margin leaves no room for art.
  const double side = ringArtGeometry(props.size).art;
  return ui::IgnorePointer::create(
      {.child = ui::Align::create(
           {.alignment = ui::Alignment::center,
            .child = ui::SizedBox::square(
                side, ArtLoop::create(
                          {.period = loop.period,
                           .running = loop.running,
                           .followPeriod = true,
                           .builder = [design, phase, flag](ui::BuildContext&, double t) -> ui::WidgetPtr {
                             // Held as the base type, so that the three branches can fill the same
                             // variable.
                             ui::CustomPainterRef painter;
                             if (design == RingArtDesign::jelly) {
                               painter = std::make_shared<const JellyPainter>(phase, t);
                             } else if (design == RingArtDesign::liquid) {
                               painter = std::make_shared<const LiquidPainter>(phase, t);
                             } else {
                               // Only the globe takes the flag code, which chooses the place it
                               // aims at.
                               painter = std::make_shared<const GlobePainter>(phase, t, flag);
                             }
                             return ui::CustomPaint::create({.painter = std::move(painter)});
                           }}))})});
}

}  // namespace korvel::app
