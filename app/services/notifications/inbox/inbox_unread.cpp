#include "app/services/notifications/inbox_unread.h"

#include "app/services/api/my_api.h"

namespace korvel::app {

namespace {

struct ServerCounts {
  int accountRevision = -1;
  int announcements = 0;
  int notifications = 0;
};

ServerCounts& serverCounts() {
  static ServerCounts counts;
  return counts;
}

int serverTotal() {
  const ServerCounts& c = serverCounts();
  if (c.accountRevision != MyAPI::accountRevision().value()) return 0;
  return c.announcements + c.notifications;
}

}  // namespace

toolkit::async::ChangeNotifier& inboxUnreadListenable() {
  static auto* changes = new toolkit::async::ChangeNotifier;  // never freed: listeners may outlive it otherwise
  return *changes;
}

int currentInboxUnread() { return serverTotal(); }

void setServerInboxUnread(int accountRevision, ServerInboxUnread counts) {
  const int before = serverTotal();
  ServerCounts& c = serverCounts();
  if (c.accountRevision != accountRevision) c = ServerCounts{accountRevision};
  if (counts.announcements) c.announcements = *counts.announcements;
  if (counts.notifications) c.notifications = *counts.notifications;
  if (serverTotal() != before) inboxUnreadListenable().notifyListeners();
}

void clearServerInboxUnread() {
  const int before = serverTotal();
  serverCounts() = ServerCounts{};
  if (before != 0) inboxUnreadListenable().notifyListeners();
}

}  // namespace korvel::app
