#pragma once

// GlobePainter: the globe design's art inside the ring: a small dark globe with its land as
// dots, seen from slightly above the equator. Off it rests on a fixed home meridian; while
// the tunnel starts or stops it turns towards the service's country and a glowing arc grows
// from a fixed home point to it once per loop; on, it faces the country, the arc stands and
// the country glows green with a pulsing ring. Everything is computed afresh on each frame.

#include <optional>
#include <string>

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"

namespace korvel::app {

struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
  friend bool operator==(const GeoPoint&, const GeoPoint&) = default;
};

// Where the route arc ends for a flag code (any case); the Netherlands for none or an
// unknown code.
GeoPoint globeTarget(const std::optional<std::string>& flagCode);

// The globe's land test: below latitude -65 everything is land; elsewhere the 10-degree band's
// longitude ranges (bounds included).
bool globeIsLand(double latitude, double longitude);

// The great-circle angle between two points, in degrees.
double globeAngle(GeoPoint a, GeoPoint b);

class GlobePainter final : public toolkit::ui::CustomPainter {
 public:
  static constexpr GeoPoint kHome{42.0, 70.0};

  GlobePainter(ConnectLabelPhase phase, double progress, std::optional<std::string> flagCode)
      : phase(phase), progress(progress), flagCode(std::move(flagCode)) {}

  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  // Repaints when the phase, the loop value or the flag code differ.
  bool shouldRepaint(const toolkit::ui::CustomPainter& oldDelegate) const override;

  const ConnectLabelPhase phase;
  const double progress;
  const std::optional<std::string> flagCode;
};

}  // namespace korvel::app
