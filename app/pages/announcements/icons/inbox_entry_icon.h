#pragma once

// The icon of an inbox item. An announcement takes the icon of its kind (noticeKindIcon); a
// reminder the icon of its category (onboarding a flag, checkout a card, renewal a locked
// network, re-engagement a light bulb); a server notification that of its category text
// ("checkout", "renewal", "onboarding", "reengagement" as the reminders, "announcement" the
// campaign horn, anything else an empty bell). The first one given decides.
//
//   inboxEntryIcon(noticeKindIcon(a.kind()), std::nullopt, std::nullopt)
//   inboxEntryIcon(std::nullopt, std::nullopt, std::string(n.category()))

#include <optional>
#include <string>

#include "app/services/notifications/settings/notification_settings.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app {

toolkit::ui::IconData inboxEntryIcon(std::optional<toolkit::ui::IconData> announcementIcon,
                                     std::optional<ReminderCategory> reminderCategory,
                                     std::optional<std::string> serverCategory);

}  // namespace korvel::app
