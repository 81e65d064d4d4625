#pragma once

#include "platform/toolkit/ui/foundation/lerp.h"

#include <QPointF>

#include <cmath>
#include <iosfwd>

namespace korvel::toolkit::ui {

// A point or a displacement in logical pixels; y grows downwards.
struct Offset {
  double dx = 0;
  double dy = 0;

  constexpr Offset() = default;
  constexpr Offset(double x, double y) : dx(x), dy(y) {}

  static constexpr Offset zero() { return {}; }
  // The offset `distance` away from the origin at `radians` (clockwise from the +x axis).
  static Offset fromDirection(double radians, double distance = 1.0) {
    return {distance * std::cos(radians), distance * std::sin(radians)};
  }
  static Offset fromQPointF(const QPointF& p) { return {p.x(), p.y()}; }

  double distance() const { return std::hypot(dx, dy); }
  constexpr double distanceSquared() const { return dx * dx + dy * dy; }
  // Angle from the +x axis in radians, clockwise positive (atan2 in y-down coordinates).
  double direction() const { return std::atan2(dy, dx); }
  bool isFinite() const { return std::isfinite(dx) && std::isfinite(dy); }

  constexpr Offset scale(double sx, double sy) const { return {dx * sx, dy * sy}; }
  constexpr Offset translate(double tx, double ty) const { return {dx + tx, dy + ty}; }

  constexpr Offset operator-() const { return {-dx, -dy}; }
  constexpr Offset operator+(Offset o) const { return {dx + o.dx, dy + o.dy}; }
  constexpr Offset operator-(Offset o) const { return {dx - o.dx, dy - o.dy}; }
  constexpr Offset operator*(double k) const { return {dx * k, dy * k}; }
  constexpr Offset operator/(double k) const { return {dx / k, dy / k}; }
  constexpr Offset& operator+=(Offset o) { dx += o.dx; dy += o.dy; return *this; }
  constexpr Offset& operator-=(Offset o) { dx -= o.dx; dy -= o.dy; return *this; }
  constexpr bool operator==(const Offset&) const = default;

  static constexpr Offset lerp(Offset a, Offset b, double t) {
    return {lerpDouble(a.dx, b.dx, t), lerpDouble(a.dy, b.dy, t)};
  }

  QPointF toQPointF() const { return {dx, dy}; }
};

std::ostream& operator<<(std::ostream& out, const Offset& o);

}  // namespace korvel::toolkit::ui
