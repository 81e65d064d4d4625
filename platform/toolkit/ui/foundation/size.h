#pragma once

#include "platform/toolkit/ui/foundation/offset.h"

#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <limits>

namespace korvel::toolkit::ui {

// A width and a height in logical pixels. Either may be infinite (unbounded constraints).
struct Size {
  double width = 0;
  double height = 0;

  constexpr Size() = default;
  constexpr Size(double w, double h) : width(w), height(h) {}

  static constexpr Size zero() { return {}; }
  static constexpr Size square(double side) { return {side, side}; }
  // The square that holds a circle of `radius`.
  static constexpr Size fromRadius(double radius) { return {radius * 2, radius * 2}; }
  static constexpr Size infinite() {
    return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  }
  static constexpr Size fromWidth(double w) { return {w, std::numeric_limits<double>::infinity()}; }
  static constexpr Size fromHeight(double h) { return {std::numeric_limits<double>::infinity(), h}; }
  static Size fromQSizeF(const QSizeF& s) { return {s.width(), s.height()}; }

  // Empty when either side is zero or negative.
  constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
  bool isFinite() const { return std::isfinite(width) && std::isfinite(height); }
  constexpr double shortestSide() const { return std::min(width, height); }
  constexpr double longestSide() const { return std::max(width, height); }
  // width / height; 0 for a zero height (an empty box has no shape to keep).
  constexpr double aspectRatio() const { return height != 0 ? width / height : 0.0; }
  constexpr Size flipped() const { return {height, width}; }

  // Points of a box of this size placed at `origin`.
  constexpr Offset topLeft(Offset origin) const { return origin; }
  constexpr Offset center(Offset origin) const { return {origin.dx + width / 2, origin.dy + height / 2}; }
  constexpr Offset bottomRight(Offset origin) const { return {origin.dx + width, origin.dy + height}; }
  // Whether `point` lies in the box at the origin (right and bottom edges excluded).
  constexpr bool contains(Offset point) const {
    return point.dx >= 0 && point.dx < width && point.dy >= 0 && point.dy < height;
  }

  constexpr Size operator+(Offset o) const { return {width + o.dx, height + o.dy}; }
  constexpr Offset operator-(Size o) const { return {width - o.width, height - o.height}; }
  constexpr Size operator*(double k) const { return {width * k, height * k}; }
  constexpr Size operator/(double k) const { return {width / k, height / k}; }
  constexpr bool operator==(const Size&) const = default;

  static constexpr Size lerp(Size a, Size b, double t) {
    return {lerpDouble(a.width, b.width, t), lerpDouble(a.height, b.height, t)};
  }

  QSizeF toQSizeF() const { return {width, height}; }
};

std::ostream& operator<<(std::ostream& out, const Size& s);

}  // namespace korvel::toolkit::ui
