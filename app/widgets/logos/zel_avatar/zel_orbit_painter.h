#pragma once

// ZelOrbitPainter: draws the assistant's face for the moment the elapsed-time value holds,
// repainting whenever that value changes. The face is drawn in a design space 512 units
// square centred on the box (the disc of radius 206 fills the box): a fading ring of
// coloured wedges, a dark disc, three curved arms, three soft reflections on the rim, a
// central glow and a transparent hole through everything in the middle.
//
//   auto painter = std::make_shared<const ZelOrbitPainter>(clock, elapsed);
//   CustomPaint::create({.painter = painter, .size = Size(32, 32)});
//
// The shapes that do not move (the wedge ring, the measured arm path, every paint and
// shader) are made once per process; a frame computes only transforms, the frame's
// parameters and the arms' dash pieces.

#include <memory>

#include "app/widgets/logos/zel_avatar/zel_orbit_clock.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"

namespace korvel::app {

using ZelElapsed = toolkit::async::ValueNotifier<time::Duration>;

class ZelOrbitPainter final : public toolkit::ui::CustomPainter {
 public:
  // 512/412: the design square over the disc's diameter.
  static constexpr double kScale = 512.0 / 412.0;

  ZelOrbitPainter(std::shared_ptr<const ZelOrbitClock> clock, std::shared_ptr<ZelElapsed> elapsed);

  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  bool shouldRepaint(const toolkit::ui::CustomPainter&) const override { return true; }

  // What the painter draws now: the elapsed time it holds and that moment's parameters.
  time::Duration elapsed() const { return _elapsed->value(); }
  ZelOrbitFrame frame() const { return _clock->frameAt(_elapsed->value()); }

 private:
  std::shared_ptr<const ZelOrbitClock> _clock;
  std::shared_ptr<ZelElapsed> _elapsed;
};

}  // namespace korvel::app
