#pragma once

// JellyPainter: the jelly design's art inside the ring: a small jellyfish that sleeps at the
// bottom with closed eyes while the tunnel is off, pulses upwards with open eyes while it
// starts or stops, and floats smiling among rising bubbles while it is on.

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"

namespace korvel::app {

// The bell's shape in one frame, in fractions of the art's half-width.
struct JellyBell {
  double halfWidth = 0;
  double height = 0;
  double drop = 0;
  // Radians.
  double tilt = 0;
};
JellyBell jellyBell(ConnectLabelPhase phase, double progress);

class JellyPainter final : public toolkit::ui::CustomPainter {
 public:
  JellyPainter(ConnectLabelPhase phase, double progress) : phase(phase), progress(progress) {}

  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  // Repaints when the phase or the loop value differ.
  bool shouldRepaint(const toolkit::ui::CustomPainter& oldDelegate) const override;

  const ConnectLabelPhase phase;
  const double progress;
};

}  // namespace korvel::app
