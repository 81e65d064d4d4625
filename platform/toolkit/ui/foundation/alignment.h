#pragma once

#include "platform/toolkit/ui/foundation/lerp.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/foundation/text_direction.h"

#include <iosfwd>

namespace korvel::toolkit::ui {

// A point in a box: x and y run from -1 (left, top) through 0 (centre) to 1 (right, bottom);
// values outside [-1, 1] lie outside the box.
struct Alignment {
  double x = 0;
  double y = 0;

  constexpr Alignment() = default;
  constexpr Alignment(double ax, double ay) : x(ax), y(ay) {}

  static const Alignment topLeft;
  static const Alignment topCenter;
  static const Alignment topRight;
  static const Alignment centerLeft;
  static const Alignment center;
  static const Alignment centerRight;
  static const Alignment bottomLeft;
  static const Alignment bottomCenter;
  static const Alignment bottomRight;

  // This point of a box at the origin whose size is given as an offset (commonly the free
  // space left around a child: the child's top-left then lands here), or as a size.
  constexpr Offset alongOffset(Offset other) const {
    return {other.dx / 2 + x * other.dx / 2, other.dy / 2 + y * other.dy / 2};
  }
  constexpr Offset alongSize(Size size) const {
    return {size.width / 2 + x * size.width / 2, size.height / 2 + y * size.height / 2};
  }
  constexpr Offset withinRect(const Rect& r) const {
    return {r.left + (r.width() / 2) * (1 + x), r.top + (r.height() / 2) * (1 + y)};
  }
  // A rect of `size` placed inside `r` at this alignment (it may stick out when larger).
  constexpr Rect inscribe(Size size, const Rect& r) const {
    const double hx = (r.width() - size.width) / 2;
    const double hy = (r.height() - size.height) / 2;
    const double l = r.left + hx + x * hx;
    const double t = r.top + hy + y * hy;
    return {l, t, l + size.width, t + size.height};
  }

  constexpr Alignment resolve(TextDirection) const { return *this; }

  constexpr Alignment operator-() const { return {-x, -y}; }
  constexpr Alignment operator+(Alignment o) const { return {x + o.x, y + o.y}; }
  constexpr Alignment operator-(Alignment o) const { return {x - o.x, y - o.y}; }
  constexpr Alignment operator*(double k) const { return {x * k, y * k}; }
  constexpr Alignment operator/(double k) const { return {x / k, y / k}; }
  constexpr bool operator==(const Alignment&) const = default;

  static constexpr Alignment lerp(Alignment a, Alignment b, double t) {
    return {lerpDouble(a.x, b.x, t), lerpDouble(a.y, b.y, t)};
  }
};

inline constexpr Alignment Alignment::topLeft{-1, -1};
inline constexpr Alignment Alignment::topCenter{0, -1};
inline constexpr Alignment Alignment::topRight{1, -1};
inline constexpr Alignment Alignment::centerLeft{-1, 0};
inline constexpr Alignment Alignment::center{0, 0};
inline constexpr Alignment Alignment::centerRight{1, 0};
inline constexpr Alignment Alignment::bottomLeft{-1, 1};
inline constexpr Alignment Alignment::bottomCenter{0, 1};
inline constexpr Alignment Alignment::bottomRight{1, 1};

// An alignment whose horizontal part follows the reading direction: start = -1 is the left
// edge in left-to-right text and the right edge in right-to-left text.
struct AlignmentDirectional {
  double start = 0;
  double y = 0;

  constexpr AlignmentDirectional() = default;
  constexpr AlignmentDirectional(double s, double ay) : start(s), y(ay) {}

  static const AlignmentDirectional topStart;
  static const AlignmentDirectional topCenter;
  static const AlignmentDirectional topEnd;
  static const AlignmentDirectional centerStart;
  static const AlignmentDirectional center;
  static const AlignmentDirectional centerEnd;
  static const AlignmentDirectional bottomStart;
  static const AlignmentDirectional bottomCenter;
  static const AlignmentDirectional bottomEnd;

  constexpr Alignment resolve(TextDirection direction) const {
    return {direction == TextDirection::rtl ? -start : start, y};
  }

  constexpr AlignmentDirectional operator-() const { return {-start, -y}; }
  constexpr AlignmentDirectional operator+(AlignmentDirectional o) const { return {start + o.start, y + o.y}; }
  constexpr AlignmentDirectional operator*(double k) const { return {start * k, y * k}; }
  constexpr bool operator==(const AlignmentDirectional&) const = default;

  static constexpr AlignmentDirectional lerp(AlignmentDirectional a, AlignmentDirectional b, double t) {
    return {lerpDouble(a.start, b.start, t), lerpDouble(a.y, b.y, t)};
  }
};

inline constexpr AlignmentDirectional AlignmentDirectional::topStart{-1, -1};
inline constexpr AlignmentDirectional AlignmentDirectional::topCenter{0, -1};
inline constexpr AlignmentDirectional AlignmentDirectional::topEnd{1, -1};
inline constexpr AlignmentDirectional AlignmentDirectional::centerStart{-1, 0};
inline constexpr AlignmentDirectional AlignmentDirectional::center{0, 0};
inline constexpr AlignmentDirectional AlignmentDirectional::centerEnd{1, 0};
inline constexpr AlignmentDirectional AlignmentDirectional::bottomStart{-1, 1};
inline constexpr AlignmentDirectional AlignmentDirectional::bottomCenter{0, 1};
inline constexpr AlignmentDirectional AlignmentDirectional::bottomEnd{1, 1};

// Either kind of alignment (or a sum), resolved against a text direction at layout; what
// alignment parameters take. Both kinds convert to it implicitly.
struct AlignmentGeometry {
  double x = 0;
  double start = 0;
  double y = 0;

  constexpr AlignmentGeometry() = default;
  constexpr AlignmentGeometry(Alignment a) : x(a.x), y(a.y) {}  // NOLINT: implicit by design
  constexpr AlignmentGeometry(AlignmentDirectional a) : start(a.start), y(a.y) {}  // NOLINT

  constexpr Alignment resolve(TextDirection direction) const {
    return {x + (direction == TextDirection::rtl ? -start : start), y};
  }
  constexpr AlignmentGeometry operator+(const AlignmentGeometry& o) const {
    AlignmentGeometry r;
    r.x = x + o.x;
    r.start = start + o.start;
    r.y = y + o.y;
    return r;
  }
  constexpr bool operator==(const AlignmentGeometry&) const = default;

  static constexpr AlignmentGeometry lerp(const AlignmentGeometry& a, const AlignmentGeometry& b, double t) {
    AlignmentGeometry r;
    r.x = lerpDouble(a.x, b.x, t);
    r.start = lerpDouble(a.start, b.start, t);
    r.y = lerpDouble(a.y, b.y, t);
    return r;
  }
};

std::ostream& operator<<(std::ostream& out, const Alignment& a);
std::ostream& operator<<(std::ostream& out, const AlignmentDirectional& a);
std::ostream& operator<<(std::ostream& out, const AlignmentGeometry& a);

}  // namespace korvel::toolkit::ui
