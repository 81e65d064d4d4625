#pragma once

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/painting/path.h"

#include <vector>

namespace korvel::toolkit::ui {

// One contour of a path measured along its length (curves flattened to fine segments).
class ContourMeasure {
 public:
  double length() const { return _cumulative.empty() ? 0.0 : _cumulative.back(); }
  bool isClosed() const { return _closed; }
  // The point at `distance` along the contour (clamped to 0..length).
  Offset pointAt(double distance) const;
  // The piece of the contour from `start` to `end` (clamped), as an open path of its own.
  Path extractPath(double start, double end) const;

 private:
  friend std::vector<ContourMeasure> measureContours(const Path& path);
  std::vector<Offset> _points;
  std::vector<double> _cumulative;  // distance from the start to each point
  bool _closed = false;
};

// The path's contours, in order. Empty contours (a lone moveTo) are left out.
std::vector<ContourMeasure> measureContours(const Path& path);

// The path cut into dashes: along every contour, from its start, `intervals` alternate
// between drawn and skipped lengths (on, off, on, off, ...), repeating; a dash that reaches
// the contour's end stops there. Intervals <= 0 in total give the path itself.
//   dashPath(Path::fromRRect(box), {6, 4})
Path dashPath(const Path& source, const std::vector<double>& intervals, double phase = 0.0);

}  // namespace korvel::toolkit::ui
