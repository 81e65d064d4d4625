#pragma once

// LiquidPainter: the liquid design's art inside the ring: a glass sphere that stays empty
// while the tunnel is off, fills with swaying liquid while it starts or stops, and stands
// nearly full with calm waves and a glow while it is on.

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"

namespace korvel::app {

// How full the sphere is (0..1 of its height) in one frame.
double liquidLevel(ConnectLabelPhase phase, double progress);

class LiquidPainter final : public toolkit::ui::CustomPainter {
 public:
  LiquidPainter(ConnectLabelPhase phase, double progress) : phase(phase), progress(progress) {}

  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  // Repaints when the phase or the loop value differ.
  bool shouldRepaint(const toolkit::ui::CustomPainter& oldDelegate) const override;

  const ConnectLabelPhase phase;
  const double progress;
};

}  // namespace korvel::app
