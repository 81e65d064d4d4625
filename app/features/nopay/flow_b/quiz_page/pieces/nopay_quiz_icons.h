/*
 * Gives names to code points of the icon font, so that the pieces drawing them share one set of
 * constants and hold no raw numbers themselves.
 */
#pragma once

// Glyphs of the icon font that the quiz page shows.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::NopayQuizIcons {

inline const toolkit::ui::IconData globe{0xe80b};
inline const toolkit::ui::IconData flag{0xe153};
inline const toolkit::ui::IconData bolt{0xea0b};
inline const toolkit::ui::IconData institution{0xe84f};
inline const toolkit::ui::IconData vpnLock{0xe62f};
inline const toolkit::ui::IconData cellular{0xe202};
inline const toolkit::ui::IconData wifi{0xe63e};
inline const toolkit::ui::IconData twoWay{0xe8d4};
inline const toolkit::ui::IconData route{0xe0b6};
inline const toolkit::ui::IconData shield{0xe9e0};
inline const toolkit::ui::IconData speed{0xe9e4};
inline const toolkit::ui::IconData lockOpen{0xe898};
inline const toolkit::ui::IconData person{0xe7fd};
// Used when text runs left to right; the route drawing swaps in the mirrored glyph otherwise.
inline const toolkit::ui::IconData turn{0xe5da};
// The turn mirrored, for right-to-left text.
inline const toolkit::ui::IconData turnRtl{0xe5d9};
inline const toolkit::ui::IconData close{0xe5cd};
// Also serves as the forward arrow of the route drawing in right-to-left text, where forward
// points left.
inline const toolkit::ui::IconData arrowBack{0xe5c4};
inline const toolkit::ui::IconData arrowForward{0xe5c8};
inline const toolkit::ui::IconData warning{0xe002};

}  // namespace korvel::app::NopayQuizIcons
