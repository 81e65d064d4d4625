#pragma once

// ArcPainter: the arc design's status drawn over the ring: a dot that runs once around the
// ring per loop while the tunnel is busy (standing at twelve o'clock otherwise) and the status
// text set along the top of the ring letter by letter, each letter upright towards the
// outside; for scripts that cannot be set letter by letter the text stands flat above the
// ring instead. The long text shrinks in steps of 0.5 down to size 11 so that it spans at
// most 2.45 radians.

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"

namespace korvel::app {

class ArcPainter final : public toolkit::ui::CustomPainter {
 public:
  ArcPainter(std::string text, toolkit::ui::Color color, double radius, double progress, bool flat, double scale)
      : text(std::move(text)), color(color), radius(radius), progress(progress), flat(flat), scale(scale) {}

  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  // Repaints when the text, colour, progress, radius or scale differ (not for `flat` alone).
  bool shouldRepaint(const toolkit::ui::CustomPainter& oldDelegate) const override;

  const std::string text;
  const toolkit::ui::Color color;
  const double radius;
  // The dot's place as a fraction of a turn, 0 at twelve o'clock.
  const double progress;
  const bool flat;
  // The ring box's side divided by 300.
  const double scale;
};

// The text's characters, one per code point (a character outside the basic plane stays one).
std::vector<std::string> arcCharacters(const std::string& text);

// The font size the text is set at along a circle of radius textRadius: 19 times the scale
// held to 0.85..1.15, lowered by 0.5 while the run (its length at a size, from `length`)
// spans more than 2.45 radians and the size is above 11.
double arcFontSize(const std::function<double(double)>& length, double textRadius, double scale);

}  // namespace korvel::app
