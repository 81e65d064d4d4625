#pragma once

// The inbox's unread count for the tray's menu, and the one change source that fires when
// any inbox source may have changed it. The inbox's sources (business items, announcements,
// the reminder log's shown reminders, server notifications) come with their own screens;
// until they exist nothing is unread and nothing fires.
//
//   auto handle = inboxUnreadListenable().addScopedListener(rebuildMenu);
//   int unread = currentInboxUnread();

#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

toolkit::async::ChangeNotifier& inboxUnreadListenable();
int currentInboxUnread();

}  // namespace korvel::app
