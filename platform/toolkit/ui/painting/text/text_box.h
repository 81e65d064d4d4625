#pragma once

#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/text_direction.h"

namespace korvel::toolkit::ui {

// A rectangle that a selected range covers on one line, with the direction of the text in it.
struct TextBox {
  Rect rect;
  TextDirection direction = TextDirection::ltr;

  bool operator==(const TextBox&) const = default;
};

}  // namespace korvel::toolkit::ui
