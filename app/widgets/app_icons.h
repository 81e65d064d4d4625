#pragma once

// Glyphs of the icon font that the shared widgets use beyond the toolkit's own Icons.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::AppIcons {

inline const toolkit::ui::IconData bolt{0xea0b};
inline const toolkit::ui::IconData wifiOff{0xe648};
inline const toolkit::ui::IconData shield{0xe9e0};
inline const toolkit::ui::IconData openInNew{0xe89e};

}  // namespace korvel::app::AppIcons
