#pragma once

// The colours of the blocked-site views: red for what a rule stopped, teal for what the user
// can do about it (and for a block page that was shown), grey for counts.

#include "app/widgets/korvel_palette.h"

namespace korvel::app::BlockedSitesPalette {

inline constexpr toolkit::ui::Color red = KorvelPalette::danger;
inline constexpr toolkit::ui::Color teal{0xFF2EC4B6};
inline constexpr toolkit::ui::Color grey{0xFF8A97B3};

}  // namespace korvel::app::BlockedSitesPalette
