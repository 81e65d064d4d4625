#pragma once

namespace korvel::toolkit::ui {

// Reading direction of text and of "start"/"end" in directional geometry.
enum class TextDirection { ltr, rtl };

// True when `start` is the left-hand side.
constexpr bool isLeftToRight(TextDirection direction) { return direction == TextDirection::ltr; }

}  // namespace korvel::toolkit::ui
