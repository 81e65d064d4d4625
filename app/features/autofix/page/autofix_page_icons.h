#pragma once

// Glyphs of the icon font that the trouble-shooter page's own notices and actions show.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::autofix_page::page_icons {

// Two arrows in a circle with an exclamation mark: a tunnel that does not stop.
inline const toolkit::ui::IconData syncProblem{0xe629};
inline const toolkit::ui::IconData wifiOff{0xe648};
inline const toolkit::ui::IconData checkCircle{0xe86c};
// The server is still settling.
inline const toolkit::ui::IconData hourglass{0xe88b};
// A question mark in a filled circle: no verdict.
inline const toolkit::ui::IconData help{0xe887};
inline const toolkit::ui::IconData supportAgent{0xf0e2};
// An exclamation mark in a filled circle.
inline const toolkit::ui::IconData error{0xe000};
inline const toolkit::ui::IconData chat{0xe0b7};
inline const toolkit::ui::IconData bolt{0xea0b};
// Sliders: more options; folded arrows: fold them away.
inline const toolkit::ui::IconData tune{0xe429};
inline const toolkit::ui::IconData unfoldLess{0xe5d6};
// The back arrow, left to right and right to left.
inline const toolkit::ui::IconData arrowBack{0xe5c4};
inline const toolkit::ui::IconData arrowForward{0xe5c8};

}  // namespace korvel::app::autofix_page::page_icons
