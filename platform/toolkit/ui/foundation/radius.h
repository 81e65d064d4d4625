#pragma once

#include "platform/toolkit/ui/foundation/lerp.h"

#include <algorithm>
#include <iosfwd>

namespace korvel::toolkit::ui {

// A corner radius, circular (x == y) or elliptical.
struct Radius {
  double x = 0;
  double y = 0;

  constexpr Radius() = default;
  constexpr Radius(double rx, double ry) : x(rx), y(ry) {}

  static constexpr Radius circular(double r) { return {r, r}; }
  static constexpr Radius elliptical(double rx, double ry) { return {rx, ry}; }
  static constexpr Radius zero() { return {}; }

  constexpr bool isZero() const { return x <= 0 || y <= 0; }
  // Both components clamped at zero: a negative radius has no meaning for a corner.
  constexpr Radius nonNegative() const { return {std::max(0.0, x), std::max(0.0, y)}; }

  constexpr Radius operator-() const { return {-x, -y}; }
  constexpr Radius operator+(Radius o) const { return {x + o.x, y + o.y}; }
  constexpr Radius operator-(Radius o) const { return {x - o.x, y - o.y}; }
  constexpr Radius operator*(double k) const { return {x * k, y * k}; }
  constexpr Radius operator/(double k) const { return {x / k, y / k}; }
  constexpr bool operator==(const Radius&) const = default;

  static constexpr Radius lerp(Radius a, Radius b, double t) {
    return {lerpDouble(a.x, b.x, t), lerpDouble(a.y, b.y, t)};
  }
};

std::ostream& operator<<(std::ostream& out, const Radius& r);

}  // namespace korvel::toolkit::ui
