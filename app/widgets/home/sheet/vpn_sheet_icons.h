#pragma once

// Glyphs of the icon font that the services sheet draws.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::VpnSheetIcons {

inline const toolkit::ui::IconData person{0xe7fd};
inline const toolkit::ui::IconData groups{0xe7ef};
inline const toolkit::ui::IconData business{0xe0af};
inline const toolkit::ui::IconData people{0xe7fb};
inline const toolkit::ui::IconData globe{0xe80b};
inline const toolkit::ui::IconData server{0xe875};
inline const toolkit::ui::IconData swap{0xe8d4};
inline const toolkit::ui::IconData alternateRoute{0xe0b6};
inline const toolkit::ui::IconData search{0xe8b6};
// The source filter's "all".
inline const toolkit::ui::IconData filterList{0xe152};

}  // namespace korvel::app::VpnSheetIcons
