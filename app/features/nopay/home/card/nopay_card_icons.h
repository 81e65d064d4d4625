/*
 * Gathers the home card's icons under one set of names, so the content builders need not know
 * where a glyph comes from. Most are references to the app's shared icons and follow any change
 * there; the others are defined here by their code point in the icon font.
 */
#pragma once

// Glyphs of the icon font that the test drive's home card shows.

#include "app/widgets/app_icons.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::NopayCardIcons {

inline const toolkit::ui::IconData& shield = AppIcons::shield;
inline const toolkit::ui::IconData& bolt = AppIcons::bolt;
// An object of its own, not a reference, because the code point is given here.
inline const toolkit::ui::IconData extension{0xe87b};
inline const toolkit::ui::IconData& timer = AppIcons::timerOutlined;
inline const toolkit::ui::IconData& power = AppIcons::powerSettingsNew;
inline const toolkit::ui::IconData networkError{0xe1da};
inline const toolkit::ui::IconData& wifiOff = AppIcons::wifiOff;
inline const toolkit::ui::IconData& cloudOff = AppIcons::cloudOff;
inline const toolkit::ui::IconData& history = AppIcons::history;
inline const toolkit::ui::IconData pause{0xe034};
inline const toolkit::ui::IconData& tune = AppIcons::tune;
inline const toolkit::ui::IconData route{0xeacd};

}  // namespace korvel::app::NopayCardIcons
