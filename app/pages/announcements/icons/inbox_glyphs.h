#pragma once

// Glyphs of the icon font that the inbox shows: its filters, its items and its buttons.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::inbox_glyphs {

inline const toolkit::ui::IconData allInbox{0xe97f};
inline const toolkit::ui::IconData campaign{0xef49};
inline const toolkit::ui::IconData vpnLock{0xe62f};
inline const toolkit::ui::IconData creditCard{0xe870};
inline const toolkit::ui::IconData lightbulb{0xe0f0};
inline const toolkit::ui::IconData flag{0xe153};
inline const toolkit::ui::IconData notificationsNone{0xe7f5};
inline const toolkit::ui::IconData notifications{0xe7f4};
inline const toolkit::ui::IconData visibilityOff{0xe8f5};
inline const toolkit::ui::IconData doneAll{0xe877};
inline const toolkit::ui::IconData restore{0xe8b3};

}  // namespace korvel::app::inbox_glyphs
