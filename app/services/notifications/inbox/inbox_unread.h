#pragma once

// The inbox's one unread count for the bell, the tray's menu and the app badge: everything
// unread that the user can see in the inbox. That is the pending company invitations and
// unread company replies, the announcements' and the server notifications' unread counts
// (the server's, for the signed-in account only) and the reminder log's delivered entries
// (their time has come) that are neither hidden nor read.
//
//   auto handle = inboxUnreadListenable().addScopedListener(rebuildMenu);
//   int unread = currentInboxUnread();

#include <vector>

#include "app/services/notifications/reminders/reminder_log.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

// Fires on every change of the business state, the two stores' lists and counts and the
// reminder log's entries. One process-wide signal; a holder keeps its listener handle.
toolkit::async::ChangeNotifier& inboxUnreadListenable();
int currentInboxUnread();
// The count of the inbox's own sources at `now`.
int inboxUnreadCount(int announcementsUnread, int serverNotificationsUnread,
                     const std::vector<LoggedReminder>& reminders, time::WallTime now);

}  // namespace korvel::app
