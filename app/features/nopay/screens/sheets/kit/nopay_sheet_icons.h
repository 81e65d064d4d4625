#pragma once

// Glyphs of the icon font that the test drive's sheets and dialogs show.

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app::NopaySheetIcons {

inline const toolkit::ui::IconData history{0xe889};
inline const toolkit::ui::IconData vpnLock{0xe62f};
inline const toolkit::ui::IconData dns{0xe875};
inline const toolkit::ui::IconData hourglass{0xe88b};
inline const toolkit::ui::IconData block{0xe14b};
inline const toolkit::ui::IconData clock{0xe8b5};
inline const toolkit::ui::IconData manageAccounts{0xf02e};
inline const toolkit::ui::IconData notifications{0xe7f4};
inline const toolkit::ui::IconData mail{0xe158};

}  // namespace korvel::app::NopaySheetIcons
