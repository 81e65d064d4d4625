#pragma once

// SettingsColors: the colours of the settings kit beyond the app's palette: the card and
// badge surfaces, and the status colours its pills, switches and badges speak in (green for
// on or done, blue for information, amber for a warning).

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app::SettingsColors {

// The fill of group cards, bento tiles and the account card, and their thin outline.
inline constexpr toolkit::ui::Color card{0xFF121C30};
inline constexpr toolkit::ui::Color outline{0x24FFFFFF};
// The dividers between a group card's entries.
inline constexpr toolkit::ui::Color divider{0x14FFFFFF};
// The dark box behind an icon badge.
inline constexpr toolkit::ui::Color badgeFill{0xFF0C1526};
inline constexpr toolkit::ui::Color green{0xFF3DDC84};
inline constexpr toolkit::ui::Color blue{0xFF5B9BFF};
inline constexpr toolkit::ui::Color amber{0xFFFFB74D};

}  // namespace korvel::app::SettingsColors
