/*
 * Turns a style and a DPI into the widths of the frame and caption, and applies them outwards or
 * inwards to a rectangle.
 */
#include "platform/win/window/window_metrics.h"

namespace korvel::platform::win {

namespace {

// Adding 48, half of 96, rounds to nearest: 3 pixels at 144 DPI give (432 + 48) / 96 = 5. The
// product is unsigned, so sizes must not be negative.
int scale(int pixelsAt96, unsigned dpi) { return static_cast<int>((pixelsAt96 * dpi + 48) / 96); }

}  // namespace

NonClientInsets nonClientInsets(std::uint32_t style, unsigned dpi) {
  NonClientInsets insets;
  if (style & window_style::kChild) {
    return insets;
  }
  int frame = 0;
  if (style & (window_style::kBorder | window_style::kDialogFrame)) {
    frame = scale(3, dpi);
  }
  if (style & window_style::kSizingBorder) {
    frame += scale(4, dpi);
  }
  insets.left = insets.right = insets.bottom = frame;
  insets.top = frame;
  // The caption style is two bits, so both must be present; a border alone gets a frame but no
  // caption.
  if ((style & window_style::kCaption) == window_style::kCaption) {
    insets.top += scale(23, dpi);
  }
  return insets;
}

Rect growByInsets(const Rect& client, const NonClientInsets& insets) {
  return {client.left - insets.left, client.top - insets.top, client.right + insets.right,
          client.bottom + insets.bottom};
}

// Undoes growByInsets for equal insets; a window smaller than its insets gives a negative width or
// height.
Rect shrinkByInsets(const Rect& window, const NonClientInsets& insets) {
  return {window.left + insets.left, window.top + insets.top, window.right - insets.right,
          window.bottom - insets.bottom};
}

}  // namespace korvel::platform::win
