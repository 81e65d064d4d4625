#pragma once

// The inbox's unread count for the tray's menu, and the one change source that fires when
// any inbox source may have changed it. Counted so far: the unread announcements and server
// notifications of the signed-in account as the last inbox refresh found them (InboxSync).
// The inbox's other sources (business items, the reminder log's shown reminders) come with
// their own screens.
//
//   auto handle = inboxUnreadListenable().addScopedListener(rebuildMenu);
//   int unread = currentInboxUnread();

#include <optional>

#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

toolkit::async::ChangeNotifier& inboxUnreadListenable();
int currentInboxUnread();

// The server feeds' unread counts for an account revision; a count that is none stays as
// it was. Counts of another revision than the current one are not counted. Fires the change
// source when the total changed.
struct ServerInboxUnread {
  std::optional<int> announcements;
  std::optional<int> notifications;
};
void setServerInboxUnread(int accountRevision, ServerInboxUnread counts);
void clearServerInboxUnread();

}  // namespace korvel::app
