#pragma once

// HaloPainter: the halo design's rings around the power ring, centred in the box. Off: three
// faint still rings. Connecting or disconnecting: three rings a third of a loop apart that are
// born at the base diameter, show fully 0.12 of a loop later and fade as they grow to 1.4
// times it. On: a breathing green glow and three green rings that breathe with it.

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"

namespace korvel::app {

class HaloPainter final : public toolkit::ui::CustomPainter {
 public:
  HaloPainter(ConnectLabelPhase phase, double diameter, double progress)
      : phase(phase), diameter(diameter), progress(progress) {}

  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  // Repaints when the phase, the diameter or the loop value differ.
  bool shouldRepaint(const toolkit::ui::CustomPainter& oldDelegate) const override;

  // The rings' base line width: 0.7 % of the diameter, at least 1.2.
  double baseWidth() const;

  const ConnectLabelPhase phase;
  const double diameter;
  const double progress;
};

// A spreading ring at age q (0..1): its radius for a base diameter and its opacity.
struct SpreadingRing {
  double radius = 0;
  double opacity = 0;
};
SpreadingRing haloSpreadingRing(double diameter, double age);

}  // namespace korvel::app
