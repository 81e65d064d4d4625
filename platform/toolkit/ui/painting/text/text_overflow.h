#pragma once

namespace korvel::toolkit::ui {

// What a text view does with text that does not fit its box. The painter itself only knows
// the ellipsis (TextPainter::setEllipsis); clipping and fading are done by the view that
// paints it, on the painter's size.
enum class TextOverflow {
  clip,      // cut at the box's edge
  fade,      // fade the overflowing edge to transparent
  ellipsis,  // end the last allowed line with "…"
  visible,   // draw past the box
};

// The string an ellipsis overflow puts at the end of the last line: U+2026.
inline constexpr const char* kEllipsis = "\u2026";

}  // namespace korvel::toolkit::ui
