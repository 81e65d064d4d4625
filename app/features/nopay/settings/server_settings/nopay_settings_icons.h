#pragma once

// Glyphs of the icon font that the test drive's setting cards show.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::nopay_settings_icons {

// A route (local direct: the user's own country's sites bypass the exit).
inline const toolkit::ui::IconData route{0xeacd};
// Stepping in (the pair's entry before the exit).
inline const toolkit::ui::IconData entry{0xea77};
// A network (the address families inside the tunnel).
inline const toolkit::ui::IconData network{0xe328};

}  // namespace korvel::app::nopay_settings_icons
