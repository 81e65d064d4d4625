#pragma once

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/size.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <limits>

namespace korvel::toolkit::ui {

// An axis-aligned rectangle held by its edges (left <= right, top <= bottom for a sound one).
struct Rect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  constexpr Rect() = default;
  constexpr Rect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

  static constexpr Rect fromLTRB(double l, double t, double r, double b) { return {l, t, r, b}; }
  static constexpr Rect fromLTWH(double l, double t, double w, double h) { return {l, t, l + w, t + h}; }
  static constexpr Rect fromOffsetSize(Offset origin, Size size) {
    return {origin.dx, origin.dy, origin.dx + size.width, origin.dy + size.height};
  }
  static constexpr Rect fromCenter(Offset center, double width, double height) {
    return {center.dx - width / 2, center.dy - height / 2, center.dx + width / 2, center.dy + height / 2};
  }
  // The square bounding a circle.
  static constexpr Rect fromCircle(Offset center, double radius) {
    return {center.dx - radius, center.dy - radius, center.dx + radius, center.dy + radius};
  }
  // The smallest rect holding both points, in any order.
  static constexpr Rect fromPoints(Offset a, Offset b) {
    return {std::min(a.dx, b.dx), std::min(a.dy, b.dy), std::max(a.dx, b.dx), std::max(a.dy, b.dy)};
  }
  static constexpr Rect zero() { return {}; }
  // A rect large enough for any painting while staying finite for arithmetic.
  static constexpr Rect largest() { return {-1e9, -1e9, 1e9, 1e9}; }
  static Rect fromQRectF(const QRectF& r) { return {r.left(), r.top(), r.right(), r.bottom()}; }

  constexpr double width() const { return right - left; }
  constexpr double height() const { return bottom - top; }
  constexpr Size size() const { return {width(), height()}; }
  constexpr double shortestSide() const { return std::min(std::abs(width()), std::abs(height())); }
  constexpr double longestSide() const { return std::max(std::abs(width()), std::abs(height())); }

  constexpr Offset topLeft() const { return {left, top}; }
  constexpr Offset topCenter() const { return {(left + right) / 2, top}; }
  constexpr Offset topRight() const { return {right, top}; }
  constexpr Offset centerLeft() const { return {left, (top + bottom) / 2}; }
  constexpr Offset center() const { return {(left + right) / 2, (top + bottom) / 2}; }
  constexpr Offset centerRight() const { return {right, (top + bottom) / 2}; }
  constexpr Offset bottomLeft() const { return {left, bottom}; }
  constexpr Offset bottomCenter() const { return {(left + right) / 2, bottom}; }
  constexpr Offset bottomRight() const { return {right, bottom}; }

  // Empty when it covers no area (zero or inverted width or height).
  constexpr bool isEmpty() const { return !(left < right && top < bottom); }
  bool isFinite() const {
    return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom);
  }

  constexpr Rect shift(Offset o) const { return {left + o.dx, top + o.dy, right + o.dx, bottom + o.dy}; }
  constexpr Rect translate(double dx, double dy) const { return shift({dx, dy}); }
  // Grows every edge outwards by delta (negative delta shrinks).
  constexpr Rect inflate(double delta) const { return {left - delta, top - delta, right + delta, bottom + delta}; }
  constexpr Rect deflate(double delta) const { return inflate(-delta); }

  // The overlap of the two rects. When they do not overlap the result is empty (zero width
  // and/or height at the nearest edge) rather than inverted, so width() stays >= 0.
  constexpr Rect intersect(const Rect& o) const {
    const double l = std::max(left, o.left);
    const double t = std::max(top, o.top);
    const double r = std::min(right, o.right);
    const double b = std::min(bottom, o.bottom);
    return {l, t, std::max(l, r), std::max(t, b)};
  }
  // The smallest rect holding both.
  constexpr Rect expandToInclude(const Rect& o) const {
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  // Whether the interiors share any point (touching edges do not count).
  constexpr bool overlaps(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  // Left and top edges inside, right and bottom edges outside, so adjacent rects never both
  // claim a point.
  constexpr bool contains(Offset p) const { return p.dx >= left && p.dx < right && p.dy >= top && p.dy < bottom; }
  constexpr bool containsRect(const Rect& o) const {
    return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
  }

  constexpr bool operator==(const Rect&) const = default;

  static constexpr Rect lerp(const Rect& a, const Rect& b, double t) {
    return {lerpDouble(a.left, b.left, t), lerpDouble(a.top, b.top, t), lerpDouble(a.right, b.right, t),
            lerpDouble(a.bottom, b.bottom, t)};
  }

  QRectF toQRectF() const { return QRectF(left, top, width(), height()); }
};

std::ostream& operator<<(std::ostream& out, const Rect& r);

}  // namespace korvel::toolkit::ui
