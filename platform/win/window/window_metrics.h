#pragma once

// Non-client metrics shared by the window system implementations: the frame and caption
// that a style adds around a client area at a DPI, scaled from their 96-DPI sizes.

#include <cstdint>

#include "platform/win/window/window_types.h"

namespace korvel::platform::win {

struct NonClientInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Caption 23 and fixed frame 3 pixels at 96 DPI (a sizing border adds 4 more on each side),
// scaled by dpi / 96 and rounded half up; no caption and no frame for a child window.
NonClientInsets nonClientInsets(std::uint32_t style, unsigned dpi);
Rect growByInsets(const Rect& client, const NonClientInsets& insets);
Rect shrinkByInsets(const Rect& window, const NonClientInsets& insets);

}  // namespace korvel::platform::win
