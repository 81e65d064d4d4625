#include "app/services/notifications/inbox/inbox_unread.h"

#include "app/services/business/business_state.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

time::WallTime wallNow() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

}  // namespace

toolkit::async::ChangeNotifier& inboxUnreadListenable() {
  static toolkit::async::ChangeNotifier* merged = [] {
    auto* changes = new toolkit::async::ChangeNotifier;  // never freed, like the sources it follows
    const auto fire = [changes] { changes->notifyListeners(); };
    BusinessState::instance().addListener(fire);
    Announcements::items().addListener(fire);
    ReminderLog::items().addListener(fire);
    ServerNotifications::items().addListener(fire);
    Announcements::unread().addListener(fire);
    ServerNotifications::unread().addListener(fire);
    return changes;
  }();
  return *merged;
}

int inboxUnreadCount(int announcementsUnread, int serverNotificationsUnread,
                     const std::vector<LoggedReminder>& reminders, time::WallTime now) {
  long long count = static_cast<long long>(announcementsUnread) + serverNotificationsUnread;
  for (const LoggedReminder& r : reminders) {
    if (r.delivered(now) && !r.hidden && !r.readAt) ++count;
  }
  return static_cast<int>(std::min<long long>(count, kInboxUnreadMax));
}

int currentInboxUnread() {
  const BusinessState& business = BusinessState::instance();
  const long long companies = static_cast<long long>(business.pendingInvitations().size()) + business.unreadReplies();
  const int own = inboxUnreadCount(Announcements::unread().value(), ServerNotifications::unread().value(),
                                   ReminderLog::items().value(), wallNow());
  return static_cast<int>(std::min<long long>(companies + own, kInboxUnreadMax));
}

}  // namespace korvel::app
