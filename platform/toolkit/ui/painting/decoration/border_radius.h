#pragma once

#include "platform/toolkit/ui/foundation/radius.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/rrect.h"
#include "platform/toolkit/ui/foundation/text_direction.h"

#include <iosfwd>

namespace korvel::toolkit::ui {

// The corner radii of a box, in absolute terms.
//   BorderRadius::circular(12)
//   BorderRadius::only({.topLeft = Radius::circular(8), .topRight = Radius::circular(8)})
//   BorderRadius::vertical({.top = Radius::circular(20)})
struct BorderRadius {
  Radius topLeft;
  Radius topRight;
  Radius bottomLeft;
  Radius bottomRight;

  struct Corners {
    Radius topLeft;
    Radius topRight;
    Radius bottomLeft;
    Radius bottomRight;
  };
  struct Vertical {
    Radius top;
    Radius bottom;
  };
  struct Horizontal {
    Radius left;
    Radius right;
  };

  static constexpr BorderRadius all(Radius r) { return {r, r, r, r}; }
  static constexpr BorderRadius circular(double r) { return all(Radius::circular(r)); }
  static constexpr BorderRadius only(Corners c) { return {c.topLeft, c.topRight, c.bottomLeft, c.bottomRight}; }
  static constexpr BorderRadius vertical(Vertical v) { return {v.top, v.top, v.bottom, v.bottom}; }
  static constexpr BorderRadius horizontal(Horizontal h) { return {h.left, h.right, h.left, h.right}; }
  static constexpr BorderRadius zero() { return {}; }

  constexpr bool isZero() const {
    return topLeft.isZero() && topRight.isZero() && bottomLeft.isZero() && bottomRight.isZero();
  }
  constexpr RRect toRRect(const Rect& rect) const { return {rect, topLeft, topRight, bottomRight, bottomLeft}; }
  constexpr BorderRadius resolve(TextDirection) const { return *this; }

  constexpr BorderRadius operator+(const BorderRadius& o) const {
    return {topLeft + o.topLeft, topRight + o.topRight, bottomLeft + o.bottomLeft, bottomRight + o.bottomRight};
  }
  constexpr BorderRadius operator-(const BorderRadius& o) const {
    return {topLeft - o.topLeft, topRight - o.topRight, bottomLeft - o.bottomLeft, bottomRight - o.bottomRight};
  }
  constexpr BorderRadius operator*(double k) const { return {topLeft * k, topRight * k, bottomLeft * k, bottomRight * k}; }
  constexpr bool operator==(const BorderRadius&) const = default;

  static constexpr BorderRadius lerp(const BorderRadius& a, const BorderRadius& b, double t) {
    return {Radius::lerp(a.topLeft, b.topLeft, t), Radius::lerp(a.topRight, b.topRight, t),
            Radius::lerp(a.bottomLeft, b.bottomLeft, t), Radius::lerp(a.bottomRight, b.bottomRight, t)};
  }
};

// Corner radii named by reading direction: topStart is the top-left corner in left-to-right
// text and the top-right corner in right-to-left text.
struct BorderRadiusDirectional {
  Radius topStart;
  Radius topEnd;
  Radius bottomStart;
  Radius bottomEnd;

  struct Corners {
    Radius topStart;
    Radius topEnd;
    Radius bottomStart;
    Radius bottomEnd;
  };

  static constexpr BorderRadiusDirectional all(Radius r) { return {r, r, r, r}; }
  static constexpr BorderRadiusDirectional circular(double r) { return all(Radius::circular(r)); }
  static constexpr BorderRadiusDirectional only(Corners c) { return {c.topStart, c.topEnd, c.bottomStart, c.bottomEnd}; }

  constexpr BorderRadius resolve(TextDirection direction) const {
    if (direction == TextDirection::rtl) return {topEnd, topStart, bottomEnd, bottomStart};
    return {topStart, topEnd, bottomStart, bottomEnd};
  }
  constexpr bool operator==(const BorderRadiusDirectional&) const = default;
};

// Either kind of radii, or their sum, resolved against a text direction when painting: what
// decorations and clips take. Both kinds convert to it implicitly.
struct BorderRadiusGeometry {
  BorderRadius absolute;
  BorderRadiusDirectional directional;

  constexpr BorderRadiusGeometry() = default;
  constexpr BorderRadiusGeometry(const BorderRadius& r) : absolute(r) {}  // NOLINT: implicit by design
  constexpr BorderRadiusGeometry(const BorderRadiusDirectional& r) : directional(r) {}  // NOLINT

  constexpr BorderRadius resolve(TextDirection direction) const { return absolute + directional.resolve(direction); }
  constexpr bool operator==(const BorderRadiusGeometry&) const = default;

  static constexpr BorderRadiusGeometry lerp(const BorderRadiusGeometry& a, const BorderRadiusGeometry& b, double t) {
    BorderRadiusGeometry r;
    r.absolute = BorderRadius::lerp(a.absolute, b.absolute, t);
    r.directional = {Radius::lerp(a.directional.topStart, b.directional.topStart, t),
                     Radius::lerp(a.directional.topEnd, b.directional.topEnd, t),
                     Radius::lerp(a.directional.bottomStart, b.directional.bottomStart, t),
                     Radius::lerp(a.directional.bottomEnd, b.directional.bottomEnd, t)};
    return r;
  }
};

std::ostream& operator<<(std::ostream& out, const BorderRadius& r);

}  // namespace korvel::toolkit::ui
