/*
 * Value types for the space around a box, used to grow or shrink rects and sizes. EdgeInsets is
 * the absolute form that does the geometry; EdgeInsetsDirectional names its horizontal sides by
 * reading order; EdgeInsetsGeometry carries either one or a mix of both. The last two become
 * EdgeInsets through resolve(), which needs a text direction, while totals such as horizontal()
 * can be read before that. No constructor checks signs, so negative sides are representable and
 * isNonNegative() is there to test for them.
 */
#pragma once

#include "platform/toolkit/ui/foundation/lerp.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/foundation/text_direction.h"

#include <algorithm>
#include <iosfwd>

namespace korvel::toolkit::ui {

// Insets on the four sides of a box, in absolute terms (left and right).
//   EdgeInsets::all(8)
//   EdgeInsets::symmetric({.horizontal = 16, .vertical = 8})
//   EdgeInsets::only({.left = 4, .bottom = 2})
struct EdgeInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  // Argument of only(): named fields let a call set some sides and leave the rest at 0.
  struct Sides {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
  };
  // Each value is applied to both opposite sides, so horizontal = 16 takes 32 from the width.
  struct Symmetric {
    double horizontal = 0;
    double vertical = 0;
  };

  constexpr EdgeInsets() = default;
  constexpr EdgeInsets(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

  static constexpr EdgeInsets fromLTRB(double l, double t, double r, double b) { return {l, t, r, b}; }
  static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
  static constexpr EdgeInsets only(Sides s) { return {s.left, s.top, s.right, s.bottom}; }
  static constexpr EdgeInsets symmetric(Symmetric s) { return {s.horizontal, s.vertical, s.horizontal, s.vertical}; }
  static constexpr EdgeInsets zero() { return {}; }

  constexpr double horizontal() const { return left + right; }
  constexpr double vertical() const { return top + bottom; }
  constexpr Offset topLeft() const { return {left, top}; }
  // The size a box has when it holds these insets around nothing.
  constexpr Size collapsedSize() const { return {horizontal(), vertical()}; }
  constexpr bool isNonNegative() const { return left >= 0 && top >= 0 && right >= 0 && bottom >= 0; }
  // Swaps opposite sides, left with right and top with bottom, whatever the text direction.
  constexpr EdgeInsets flipped() const { return {right, bottom, left, top}; }

  constexpr Rect inflateRect(const Rect& r) const { return {r.left - left, r.top - top, r.right + right, r.bottom + bottom}; }
  // Not limited like deflateSize: a rect from 0 to 10 with 8 on both sides gets left 8 and right
  // 2, a width of -6.
  constexpr Rect deflateRect(const Rect& r) const { return {r.left + left, r.top + top, r.right - right, r.bottom - bottom}; }
  constexpr Size inflateSize(Size s) const { return {s.width + horizontal(), s.height + vertical()}; }
  // Never below zero: a box smaller than its padding keeps no room for a child.
  constexpr Size deflateSize(Size s) const {
    // Each dimension stops at zero separately: 10 by 40 less 8 on every side is 0 by 24.
    return {std::max(0.0, s.width - horizontal()), std::max(0.0, s.height - vertical())};
  }

  // Already absolute; here so generic code can resolve any insets.
  constexpr EdgeInsets resolve(TextDirection) const { return *this; }

  constexpr EdgeInsets clamp(const EdgeInsets& lo, const EdgeInsets& hi) const {
    return {clampDouble(left, lo.left, hi.left), clampDouble(top, lo.top, hi.top),
            clampDouble(right, lo.right, hi.right), clampDouble(bottom, lo.bottom, hi.bottom)};
  }

  constexpr EdgeInsets operator-() const { return {-left, -top, -right, -bottom}; }
  constexpr EdgeInsets operator+(const EdgeInsets& o) const {
    return {left + o.left, top + o.top, right + o.right, bottom + o.bottom};
  }
  // Can go below zero: all(4) - all(8) is -4 on every side.
  constexpr EdgeInsets operator-(const EdgeInsets& o) const { return *this + -o; }
  constexpr EdgeInsets operator*(double k) const { return {left * k, top * k, right * k, bottom * k}; }
  constexpr EdgeInsets operator/(double k) const { return {left / k, top / k, right / k, bottom / k}; }
  constexpr bool operator==(const EdgeInsets&) const = default;

  static constexpr EdgeInsets lerp(const EdgeInsets& a, const EdgeInsets& b, double t) {
    return {lerpDouble(a.left, b.left, t), lerpDouble(a.top, b.top, t), lerpDouble(a.right, b.right, t),
            lerpDouble(a.bottom, b.bottom, t)};
  }
};

// Insets whose horizontal sides follow the reading direction: `start` is the left side in
// left-to-right text and the right side in right-to-left text.
struct EdgeInsetsDirectional {
  double start = 0;
  double top = 0;
  double end = 0;
  double bottom = 0;

  // A separate type from EdgeInsets::Sides so that callers name start and end instead of left and
  // right.
  struct Sides {
    double start = 0;
    double top = 0;
    double end = 0;
    double bottom = 0;
  };

  constexpr EdgeInsetsDirectional() = default;
  constexpr EdgeInsetsDirectional(double s, double t, double e, double b) : start(s), top(t), end(e), bottom(b) {}

  static constexpr EdgeInsetsDirectional fromSTEB(double s, double t, double e, double b) { return {s, t, e, b}; }
  static constexpr EdgeInsetsDirectional all(double v) { return {v, v, v, v}; }
  static constexpr EdgeInsetsDirectional only(Sides s) { return {s.start, s.top, s.end, s.bottom}; }
  // Shares the absolute type's argument, since equal horizontal sides mean the same in both
  // directions.
  static constexpr EdgeInsetsDirectional symmetric(EdgeInsets::Symmetric s) {
    return {s.horizontal, s.vertical, s.horizontal, s.vertical};
  }
  static constexpr EdgeInsetsDirectional zero() { return {}; }

  constexpr double horizontal() const { return start + end; }
  constexpr double vertical() const { return top + bottom; }
  constexpr Size collapsedSize() const { return {horizontal(), vertical()}; }
  constexpr bool isNonNegative() const { return start >= 0 && top >= 0 && end >= 0 && bottom >= 0; }
  constexpr EdgeInsetsDirectional flipped() const { return {end, bottom, start, top}; }

  // Only the horizontal sides trade places: start 4 and end 12 become left 4, right 12 in
  // left-to-right text and left 12, right 4 in right-to-left.
  constexpr EdgeInsets resolve(TextDirection direction) const {
    return direction == TextDirection::rtl ? EdgeInsets{end, top, start, bottom} : EdgeInsets{start, top, end, bottom};
  }

  constexpr EdgeInsetsDirectional operator-() const { return {-start, -top, -end, -bottom}; }
  constexpr EdgeInsetsDirectional operator+(const EdgeInsetsDirectional& o) const {
    return {start + o.start, top + o.top, end + o.end, bottom + o.bottom};
  }
  constexpr EdgeInsetsDirectional operator-(const EdgeInsetsDirectional& o) const { return *this + -o; }
  constexpr EdgeInsetsDirectional operator*(double k) const { return {start * k, top * k, end * k, bottom * k}; }
  constexpr EdgeInsetsDirectional operator/(double k) const { return {start / k, top / k, end / k, bottom / k}; }
  constexpr bool operator==(const EdgeInsetsDirectional&) const = default;

  static constexpr EdgeInsetsDirectional lerp(const EdgeInsetsDirectional& a, const EdgeInsetsDirectional& b,
                                              double t) {
    return {lerpDouble(a.start, b.start, t), lerpDouble(a.top, b.top, t), lerpDouble(a.end, b.end, t),
            lerpDouble(a.bottom, b.bottom, t)};
  }
};

// Either kind of insets, or a sum of both, resolved against a text direction at layout. This
// is what padding and margin parameters take; EdgeInsets and EdgeInsetsDirectional convert to
// it implicitly.
struct EdgeInsetsGeometry {
  // Absolute and directional sides are stored apart, because which of them share an edge is
  // unknown until resolve(). Top and bottom need one field each.
  double left = 0;
  double right = 0;
  double start = 0;
  double end = 0;
  double top = 0;
  double bottom = 0;

  constexpr EdgeInsetsGeometry() = default;
  // Start and end stay 0, so the result resolves to the same insets in either direction.
  constexpr EdgeInsetsGeometry(const EdgeInsets& e)  // NOLINT: implicit by design
      : left(e.left), right(e.right), top(e.top), bottom(e.bottom) {}
  constexpr EdgeInsetsGeometry(const EdgeInsetsDirectional& e)  // NOLINT: implicit by design
      : start(e.start), end(e.end), top(e.top), bottom(e.bottom) {}

  // The sums do not depend on the direction.
  constexpr double horizontal() const { return left + right + start + end; }
  constexpr double vertical() const { return top + bottom; }
  constexpr Size collapsedSize() const { return {horizontal(), vertical()}; }
  // Tests the values, not the type they came from: an EdgeInsetsDirectional with zero start and
  // end reports false.
  constexpr bool isDirectional() const { return start != 0 || end != 0; }

  // Adds each directional side to the edge it falls on. With left 10, start 4 and end 6,
  // left-to-right gives left 14, right 6; right-to-left gives left 16, right 4.
  constexpr EdgeInsets resolve(TextDirection direction) const {
    const bool rtl = direction == TextDirection::rtl;
    return {left + (rtl ? end : start), top, right + (rtl ? start : end), bottom};
  }

  // Adds like fields only, so absolute and directional insets can be summed before the direction
  // is known.
  constexpr EdgeInsetsGeometry operator+(const EdgeInsetsGeometry& o) const {
    EdgeInsetsGeometry r;
    r.left = left + o.left;
    r.right = right + o.right;
    r.start = start + o.start;
    r.end = end + o.end;
    r.top = top + o.top;
    r.bottom = bottom + o.bottom;
    return r;
  }
  constexpr EdgeInsetsGeometry operator*(double k) const {
    EdgeInsetsGeometry r;
    r.left = left * k;
    r.right = right * k;
    r.start = start * k;
    r.end = end * k;
    r.top = top * k;
    r.bottom = bottom * k;
    return r;
  }
  // Compares stored fields, not resolved results: all(8) of the absolute kind differs from all(8)
  // of the directional kind, though both resolve alike.
  constexpr bool operator==(const EdgeInsetsGeometry&) const = default;

  // A weighted sum, so the two kinds can blend. Halfway from absolute all(8) to directional
  // all(16) holds 4 in left and right, 8 in start and end, and 12 in top and bottom, which
  // resolves to 12 on every side. t is not clamped here.
  static constexpr EdgeInsetsGeometry lerp(const EdgeInsetsGeometry& a, const EdgeInsetsGeometry& b, double t) {
    return a * (1 - t) + b * t;
  }
};

std::ostream& operator<<(std::ostream& out, const EdgeInsets& e);
std::ostream& operator<<(std::ostream& out, const EdgeInsetsDirectional& e);
std::ostream& operator<<(std::ostream& out, const EdgeInsetsGeometry& e);

}  // namespace korvel::toolkit::ui
