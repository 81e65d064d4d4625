#pragma once

// DashedBorderPainter: a dashed rounded frame over the whole box: a 1.4 stroke in the colour,
// dashes of 6 and gaps of 4 along each contour from its start (the last dash stops at the
// contour's end). It repaints when the colour changes, not for the radius alone. The best
// location page frames its tile that adds a custom exit with it (#4265E8 at 70 %, radius 14).
//
//   CustomPaint::create({.painter = std::make_shared<const DashedBorderPainter>(colour, 14)})

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"

namespace korvel::app {

class DashedBorderPainter final : public toolkit::ui::CustomPainter {
 public:
  static constexpr double kStroke = 1.4;
  static constexpr double kDash = 6;
  static constexpr double kGap = 4;
  DashedBorderPainter(toolkit::ui::Color color, double radius) : _color(color), _radius(radius) {}
  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  bool shouldRepaint(const toolkit::ui::CustomPainter& oldDelegate) const override;
  // The dashes of a frame of that size.
  toolkit::ui::Path dashes(toolkit::ui::Size size) const;

 private:
  toolkit::ui::Color _color;
  double _radius;
};

}  // namespace korvel::app
