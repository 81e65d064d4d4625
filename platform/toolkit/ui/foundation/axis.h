#pragma once

#include "platform/toolkit/ui/foundation/text_direction.h"

namespace korvel::toolkit::ui {

enum class Axis { horizontal, vertical };

// Whether children of a vertical run are laid out from the top (down) or from the bottom (up).
enum class VerticalDirection { up, down };

// The direction in which a scroll or flex run grows, in screen terms.
enum class AxisDirection { up, right, down, left };

constexpr Axis flipAxis(Axis axis) {
  return axis == Axis::horizontal ? Axis::vertical : Axis::horizontal;
}

constexpr Axis axisDirectionToAxis(AxisDirection direction) {
  return direction == AxisDirection::up || direction == AxisDirection::down ? Axis::vertical
                                                                            : Axis::horizontal;
}

constexpr AxisDirection flipAxisDirection(AxisDirection direction) {
  switch (direction) {
    case AxisDirection::up: return AxisDirection::down;
    case AxisDirection::right: return AxisDirection::left;
    case AxisDirection::down: return AxisDirection::up;
    case AxisDirection::left: return AxisDirection::right;
  }
  return direction;
}

// True when the direction runs against the coordinate axis (towards smaller x or y).
constexpr bool axisDirectionIsReversed(AxisDirection direction) {
  return direction == AxisDirection::up || direction == AxisDirection::left;
}

// The horizontal direction in which text of `direction` reads.
constexpr AxisDirection textDirectionToAxisDirection(TextDirection direction) {
  return direction == TextDirection::rtl ? AxisDirection::left : AxisDirection::right;
}

}  // namespace korvel::toolkit::ui
