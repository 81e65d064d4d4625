#pragma once

// The icon font's glyphs of the assistant panel that the toolkit's Icons do not name.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::zel_panel_icons {

inline const toolkit::ui::IconData arrowUpward{0xe5d8};
inline const toolkit::ui::IconData arrowDownward{0xe5db};
inline const toolkit::ui::IconData deleteSweep{0xe16c};

}  // namespace korvel::app::zel_panel_icons
