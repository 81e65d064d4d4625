#include "app/services/notifications/inbox_unread.h"

namespace korvel::app {

toolkit::async::ChangeNotifier& inboxUnreadListenable() {
  static auto* changes = new toolkit::async::ChangeNotifier;  // never freed: listeners may outlive it otherwise
  return *changes;
}

int currentInboxUnread() { return 0; }

}  // namespace korvel::app
