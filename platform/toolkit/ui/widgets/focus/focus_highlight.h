#pragma once

// Whether focused controls draw their focus highlight (a ring): with a keyboard or a remote
// control the user needs to see where the focus is; with a finger or a mouse the focus
// follows what was touched and a ring would only be noise.

namespace korvel::toolkit::ui {

enum class FocusHighlightMode {
  // The last input was a pointer: focus highlights are hidden.
  touch,
  // The last input was a key: focus highlights are shown.
  traditional,
};

enum class FocusHighlightStrategy {
  // Follows the last input: a pointer press makes it touch, a key press traditional.
  automatic,
  alwaysTouch,
  // Always shown (a television driven by a remote control).
  alwaysTraditional,
};

const char* toString(FocusHighlightMode mode);

}  // namespace korvel::toolkit::ui
