/*
 * Measures a path along its length and cuts it into dashes. measureContours flattens each subpath
 * into points with a running distance beside each; pointAt searches those distances and
 * extractPath copies out a stretch between two of them. dashPath walks the interval pattern along
 * each contour and gathers the drawn stretches into one path.
 */
#include "platform/toolkit/ui/painting/path_metrics.h"

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvel::toolkit::ui {
namespace {

// Qt flattens curves with a tolerance relative to the unit of its coordinates; measuring a
// scaled-up copy makes small curves (a 4 px corner) flatten finely enough for dashing.
constexpr double kFlattenScale = 8.0;

}  // namespace

Offset ContourMeasure::pointAt(double distance) const {
  if (_points.empty()) return {};
  distance = std::clamp(distance, 0.0, length());
  // Finds the first point at or beyond the distance; the clamp above keeps the search from running
  // off the end. With points at 0, 10 and 30, distance 15 gives i = 2 and f = 5 / 20 = 0.25.
  const auto it = std::lower_bound(_cumulative.begin(), _cumulative.end(), distance);
  const std::size_t i = std::size_t(it - _cumulative.begin());
  if (i == 0) return _points.front();
  const double span = _cumulative[i] - _cumulative[i - 1];
  const double f = span > 0 ? (distance - _cumulative[i - 1]) / span : 0.0;
  return Offset::lerp(_points[i - 1], _points[i], f);
}

Path ContourMeasure::extractPath(double start, double end) const {
  Path out;
  start = std::clamp(start, 0.0, length());
  end = std::clamp(end, 0.0, length());
  if (_points.empty() || end <= start) return out;
  const Offset first = pointAt(start);
  out.moveTo(first.dx, first.dy);
  for (std::size_t i = 0; i < _points.size(); ++i) {
    // Both comparisons are strict because pointAt supplies the two ends; a point lying exactly on
    // one would otherwise be added twice.
    if (_cumulative[i] > start && _cumulative[i] < end) out.lineTo(_points[i].dx, _points[i].dy);
  }
  const Offset last = pointAt(end);
  out.lineTo(last.dx, last.dy);
  return out;
}

std::vector<ContourMeasure> measureContours(const Path& path) {
  std::vector<ContourMeasure> contours;
  const QPainterPath& q = path.toQPainterPath();
  // Which subpaths were closed: a closed subpath ends where it began.
  const QList<QPolygonF> polygons = q.toSubpathPolygons(QTransform::fromScale(kFlattenScale, kFlattenScale));
  for (const QPolygonF& polygon : polygons) {
    ContourMeasure c;
    for (const QPointF& p : polygon) {
      const Offset point(p.x() / kFlattenScale, p.y() / kFlattenScale);
      // A repeated point adds no length. Points and distances are pushed in pairs, so one index
      // serves both lists.
      if (!c._points.empty() && c._points.back() == point) continue;
      const double step = c._points.empty() ? 0.0 : (point - c._points.back()).distance();
      c._cumulative.push_back(c._cumulative.empty() ? 0.0 : c._cumulative.back() + step);
      c._points.push_back(point);
    }
    if (c._points.size() < 2) continue;
    c._closed = polygon.isClosed();
    contours.push_back(std::move(c));
  }
  return contours;
}

Path dashPath(const Path& source, const std::vector<double>& intervals, double phase) {
  const double period = std::accumulate(intervals.begin(), intervals.end(), 0.0);
  if (intervals.empty() || period <= 0) return source;
  Path out;
  for (const ContourMeasure& contour : measureContours(source)) {
    const double length = contour.length();
    // Start `phase` into the pattern.
    double offset = std::fmod(phase, period);
    // fmod keeps the sign of the phase: -3 in a period of 10 becomes 7.
    if (offset < 0) offset += period;
    std::size_t index = 0;
    // Finds the interval the phase falls in. For {6, 4} and phase 7, offset ends at 1 in the gap,
    // so d starts at -1 and the first dash runs from 3 to 9.
    while (offset >= intervals[index]) {
      offset -= intervals[index];
      index = (index + 1) % intervals.size();
    }
    double d = -offset;
    while (d < length) {
      const double next = d + intervals[index];
      if (index % 2 == 0 && next > 0) out.addPath(contour.extractPath(std::max(d, 0.0), std::min(next, length)));
      d = next;
      index = (index + 1) % intervals.size();
    }
  }
  return out;
}

}  // namespace korvel::toolkit::ui
