#pragma once

#include "platform/toolkit/ui/foundation/text_direction.h"

namespace korvel::toolkit::ui {

// Horizontal placement of each line inside the paragraph's width. `start` and `end` follow
// the paragraph's direction; `justify` stretches every line but the last of a paragraph.
enum class TextAlign { left, right, center, justify, start, end };

// `start`/`end` turned into `left`/`right` for the direction; the others are unchanged.
constexpr TextAlign resolveTextAlign(TextAlign align, TextDirection direction) {
  switch (align) {
    case TextAlign::start:
      return isLeftToRight(direction) ? TextAlign::left : TextAlign::right;
    case TextAlign::end:
      return isLeftToRight(direction) ? TextAlign::right : TextAlign::left;
    default:
      return align;
  }
}

}  // namespace korvel::toolkit::ui
