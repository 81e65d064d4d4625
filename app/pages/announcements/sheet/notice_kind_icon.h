#pragma once

// The icon of an announcement's kind, as the inbox, the notice sheet and the pop-up show it:
// "news" a campaign horn, "release" a rocket, "maintenance" a spanner, "promo" a price tag,
// "reminder" an alarm clock; any other kind the campaign horn.

#include <string_view>

#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app {

toolkit::ui::IconData noticeKindIcon(std::string_view kind);

}  // namespace korvel::app
