#pragma once

// Glyphs of the icon font that only the gift screens use (the shared ones are AppIcons).

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::GiftIcons {

// The card designs' badges.
inline const toolkit::ui::IconData sparkles{0xe65f};
inline const toolkit::ui::IconData celebration{0xea65};
inline const toolkit::ui::IconData snowflake{0xeb3b};
inline const toolkit::ui::IconData heart{0xe87d};
// Hand-over channels and delivery.
inline const toolkit::ui::IconData mail{0xe158};
inline const toolkit::ui::IconData chat{0xe0b7};
inline const toolkit::ui::IconData send{0xe163};
inline const toolkit::ui::IconData forum{0xe0bf};
inline const toolkit::ui::IconData moreHoriz{0xe5d3};
inline const toolkit::ui::IconData redeem{0xe8b1};
inline const toolkit::ui::IconData renew{0xe863};

}  // namespace korvel::app::GiftIcons
