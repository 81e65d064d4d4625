#pragma once

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/decoration/border_radius.h"
#include "platform/toolkit/ui/painting/decoration/border_side.h"
#include "platform/toolkit/ui/painting/decoration/box_shape.h"

#include <optional>

namespace korvel::toolkit::ui {

class Canvas;

// The four sides of a box's border.
//   Border::all({.color = Color(0xFF8FB0FF), .width = 3})
struct Border {
  BorderSide top = BorderSide::none();
  BorderSide right = BorderSide::none();
  BorderSide bottom = BorderSide::none();
  BorderSide left = BorderSide::none();

  static constexpr Border all(BorderSide side) { return {side, side, side, side}; }
  static constexpr Border symmetric(BorderSide vertical, BorderSide horizontal) {
    return {horizontal, vertical, horizontal, vertical};
  }

  // All four sides alike (then any shape and radius can be drawn with one stroke).
  constexpr bool isUniform() const { return top == right && top == bottom && top == left; }
  // The room the border takes inside the box (inside-aligned parts of each side).
  constexpr EdgeInsets dimensions() const {
    return {left.strokeInset(), top.strokeInset(), right.strokeInset(), bottom.strokeInset()};
  }

  // Paints the border of `rect`: around its circle for BoxShape::circle, around the rounded
  // rect when a radius is given, else around the rect. Sides of different colours or widths
  // are drawn as separate wedges that meet at the corners' diagonals.
  void paint(Canvas& canvas, const Rect& rect, TextDirection direction, BoxShape shape = BoxShape::rectangle,
             const std::optional<BorderRadiusGeometry>& borderRadius = std::nullopt) const;

  Border scale(double t) const { return {top.scale(t), right.scale(t), bottom.scale(t), left.scale(t)}; }
  constexpr bool operator==(const Border&) const = default;

  static Border lerp(const Border& a, const Border& b, double t) {
    return {BorderSide::lerp(a.top, b.top, t), BorderSide::lerp(a.right, b.right, t),
            BorderSide::lerp(a.bottom, b.bottom, t), BorderSide::lerp(a.left, b.left, t)};
  }
};

}  // namespace korvel::toolkit::ui
