#pragma once

// ScrollMetrics: a snapshot of a scroll position's geometry, carried by scroll
// notifications. Extents are along the axis, in logical pixels.
//
//   m.extentBefore()   content scrolled out before the viewport (0 at the top)
//   m.extentInside()   the part of the viewport the content covers
//   m.extentAfter()    content still to come after the viewport

#include <algorithm>

#include "platform/toolkit/ui/foundation/axis.h"

namespace korvel::toolkit::ui {

struct ScrollMetrics {
  double pixels = 0;
  double minScrollExtent = 0;
  double maxScrollExtent = 0;
  double viewportDimension = 0;
  AxisDirection axisDirection = AxisDirection::down;

  Axis axis() const { return axisDirectionToAxis(axisDirection); }
  bool outOfRange() const { return pixels < minScrollExtent || pixels > maxScrollExtent; }
  bool atEdge() const { return pixels == minScrollExtent || pixels == maxScrollExtent; }
  double extentBefore() const { return std::max(pixels - minScrollExtent, 0.0); }
  double extentAfter() const { return std::max(maxScrollExtent - pixels, 0.0); }
  double extentInside() const {
    return viewportDimension - std::clamp(minScrollExtent - pixels, 0.0, viewportDimension) -
           std::clamp(pixels - maxScrollExtent, 0.0, viewportDimension);
  }
  bool operator==(const ScrollMetrics&) const = default;
};

}  // namespace korvel::toolkit::ui
