#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/lerp.h"
#include "platform/toolkit/ui/painting/paint.h"

#include <algorithm>

namespace korvel::toolkit::ui {

enum class BorderStyle { none, solid };

// One side of a border. strokeAlign places the line relative to the box's edge: -1 inside
// (the default), 0 centred on the edge, 1 outside.
struct BorderSide {
  static constexpr double kAlignInside = -1.0;
  static constexpr double kAlignCenter = 0.0;
  static constexpr double kAlignOutside = 1.0;

  Color color{0xFF000000};
  double width = 1.0;
  BorderStyle style = BorderStyle::solid;
  double strokeAlign = kAlignInside;

  static constexpr BorderSide none() { return {Color(), 0.0, BorderStyle::none, kAlignInside}; }

  constexpr bool isVisible() const { return style != BorderStyle::none && width > 0 && !color.isTransparent(); }
  // How far the line reaches inside and outside the box's edge.
  constexpr double strokeInset() const { return width * (1 - strokeAlign) / 2; }
  constexpr double strokeOutset() const { return width * (1 + strokeAlign) / 2; }

  Paint toPaint() const { return Paint::stroke(color, width); }

  constexpr BorderSide scale(double t) const {
    return {color, std::max(0.0, width * t), t <= 0 ? BorderStyle::none : style, strokeAlign};
  }
  constexpr bool operator==(const BorderSide&) const = default;

  // A side that is not drawn lerps as a transparent version of the other.
  static BorderSide lerp(const BorderSide& a, const BorderSide& b, double t) {
    const Color ca = a.style == BorderStyle::none ? b.color.withAlpha(0) : a.color;
    const Color cb = b.style == BorderStyle::none ? a.color.withAlpha(0) : b.color;
    const double wa = a.style == BorderStyle::none ? 0 : a.width;
    const double wb = b.style == BorderStyle::none ? 0 : b.width;
    const double w = std::max(0.0, lerpDouble(wa, wb, t));
    return {Color::lerp(ca, cb, t), w, w > 0 ? BorderStyle::solid : BorderStyle::none,
            lerpDouble(a.strokeAlign, b.strokeAlign, t)};
  }
};

}  // namespace korvel::toolkit::ui
