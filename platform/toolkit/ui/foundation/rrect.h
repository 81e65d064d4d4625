#pragma once

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/radius.h"
#include "platform/toolkit/ui/foundation/rect.h"

#include <iosfwd>

namespace korvel::toolkit::ui {

// A rectangle with a radius per corner.
struct RRect {
  Rect rect;
  Radius topLeft;
  Radius topRight;
  Radius bottomRight;
  Radius bottomLeft;

  constexpr RRect() = default;
  constexpr RRect(Rect r, Radius tl, Radius tr, Radius br, Radius bl)
      : rect(r), topLeft(tl), topRight(tr), bottomRight(br), bottomLeft(bl) {}

  static constexpr RRect fromRect(Rect r) { return {r, {}, {}, {}, {}}; }
  static constexpr RRect fromRectAndRadius(Rect r, Radius radius) { return {r, radius, radius, radius, radius}; }
  static constexpr RRect fromRectXY(Rect r, double rx, double ry) { return fromRectAndRadius(r, {rx, ry}); }
  static constexpr RRect fromLTRBR(double l, double t, double r, double b, Radius radius) {
    return fromRectAndRadius({l, t, r, b}, radius);
  }
  // Corners not named stay square (designated initializers:
  // RRect::fromRectAndCorners(r, {.topLeft = Radius::circular(8)})).
  struct Corners {
    Radius topLeft;
    Radius topRight;
    Radius bottomRight;
    Radius bottomLeft;
  };
  static constexpr RRect fromRectAndCorners(Rect r, Corners c) {
    return {r, c.topLeft, c.topRight, c.bottomRight, c.bottomLeft};
  }

  constexpr const Rect& outerRect() const { return rect; }
  constexpr double left() const { return rect.left; }
  constexpr double top() const { return rect.top; }
  constexpr double right() const { return rect.right; }
  constexpr double bottom() const { return rect.bottom; }
  constexpr double width() const { return rect.width(); }
  constexpr double height() const { return rect.height(); }
  constexpr Offset center() const { return rect.center(); }

  constexpr bool isEmpty() const { return rect.isEmpty(); }
  constexpr bool isRect() const {
    return topLeft.isZero() && topRight.isZero() && bottomRight.isZero() && bottomLeft.isZero();
  }
  // True for a square whose corners all are half its side: a circle.
  bool isCircle() const;

  constexpr RRect shift(Offset o) const { return {rect.shift(o), topLeft, topRight, bottomRight, bottomLeft}; }
  // Grows the rect by delta on every side and every radius by delta (radii stop at zero), so
  // the outline stays parallel to the original one: the shape of a spread shadow or an outer
  // stroke edge.
  RRect inflate(double delta) const;
  RRect deflate(double delta) const { return inflate(-delta); }

  // The same shape with radii scaled down, all by one factor, so that no two radii on one side
  // add up to more than that side (a radius too large for its box is meaningless). Negative
  // radii become zero.
  RRect scaleRadii() const;

  // Whether the point lies inside the rounded outline (radii scaled as by scaleRadii()).
  bool contains(Offset point) const;

  constexpr bool operator==(const RRect&) const = default;

  static RRect lerp(const RRect& a, const RRect& b, double t);
};

std::ostream& operator<<(std::ostream& out, const RRect& r);

}  // namespace korvel::toolkit::ui
