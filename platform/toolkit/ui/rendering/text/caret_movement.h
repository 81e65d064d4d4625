#pragma once

// Moving a caret one step left or right on screen through one line of text, the way the
// arrow keys do. In text that mixes directions ("VPN كلمة 2024") a step to the left moves
// backwards through a left-to-right run and forwards through a right-to-left one; the line's
// order of runs comes from the bidirectional algorithm (Qt's text layout) for the given
// paragraph direction. Steps never split a user-perceived character.
//
//   int next = visualCaretStep("VPN كلمة", 5, TextDirection::rtl, CaretStep::left);   // 6
//
// Offsets are UTF-16 units, clamped to the text. At the line's visual end the offset stays.

#include <string_view>

#include "platform/toolkit/ui/foundation/text_direction.h"

namespace korvel::toolkit::ui {

enum class CaretStep { left, right };

int visualCaretStep(std::string_view utf8, int offset, TextDirection direction, CaretStep step);

}  // namespace korvel::toolkit::ui
