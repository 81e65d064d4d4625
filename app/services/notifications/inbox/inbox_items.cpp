#include "app/services/notifications/inbox_items.h"

#include <algorithm>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/notifications/inbox_unread.h"
#include "app/services/notifications/server_calls/server_feed_calls.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Task;

namespace {

struct KeptItems {
  int accountRevision = -1;
  std::vector<Announcement> announcements;
  std::vector<ServerNotification> notifications;
};

KeptItems& kept() {
  static KeptItems items;
  return items;
}

bool keptForCurrentAccount() { return kept().accountRevision == MyAPI::accountRevision().value(); }

time::MicroTime wallNow() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return time::toMicroTime(executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow());
}

// Gives the kept item a read time; false when it is not kept (any more).
bool keepRead(InboxItemKind kind, std::int64_t id, time::MicroTime at) {
  KeptItems& items = kept();
  if (kind == InboxItemKind::announcement) {
    auto it = std::find_if(items.announcements.begin(), items.announcements.end(),
                           [id](const Announcement& a) { return a.id() == id; });
    if (it == items.announcements.end()) return false;
    if (it->unread()) *it = it->copyWith({.readAt = at});
    return true;
  }
  auto it = std::find_if(items.notifications.begin(), items.notifications.end(),
                         [id](const ServerNotification& n) { return n.id() == id; });
  if (it == items.notifications.end()) return false;
  if (it->unread()) *it = it->copyWith(at);
  return true;
}

Task<bool> markReadTask(InboxItemKind kind, std::int64_t id) {
  const int revision = MyAPI::accountRevision().value();
  std::optional<int> unread;
  if (kind == InboxItemKind::announcement) {
    Task<std::optional<int>> touched = touchAnnouncement(id, "read");
    unread = co_await touched;
  } else {
    Task<std::optional<int>> marked = markServerNotificationRead(id);
    unread = co_await marked;
  }
  // The marking calls drop an answer that arrives after an account change; the revision
  // check keeps the count and the items of the account that asked.
  if (!unread || MyAPI::accountRevision().value() != revision) co_return false;
  if (kept().accountRevision == revision && keepRead(kind, id, wallNow())) InboxItems::changes().notifyListeners();
  setServerInboxUnread(revision, kind == InboxItemKind::announcement ? ServerInboxUnread{.announcements = unread}
                                                                     : ServerInboxUnread{.notifications = unread});
  co_return true;
}

}  // namespace

toolkit::async::ChangeNotifier& InboxItems::changes() {
  static auto* notifier = new toolkit::async::ChangeNotifier;  // never freed: listeners may outlive it otherwise
  return *notifier;
}

void InboxItems::remember(int accountRevision, std::optional<std::vector<Announcement>> announcements,
                          std::optional<std::vector<ServerNotification>> notifications) {
  KeptItems& items = kept();
  if (items.accountRevision != accountRevision) items = KeptItems{accountRevision};
  if (announcements) items.announcements = std::move(*announcements);
  if (notifications) items.notifications = std::move(*notifications);
  changes().notifyListeners();
}

void InboxItems::clear() {
  const bool had = !kept().announcements.empty() || !kept().notifications.empty();
  kept() = KeptItems{};
  if (had) changes().notifyListeners();
}

std::vector<Announcement> InboxItems::announcements() {
  return keptForCurrentAccount() ? kept().announcements : std::vector<Announcement>{};
}

std::vector<ServerNotification> InboxItems::notifications() {
  return keptForCurrentAccount() ? kept().notifications : std::vector<ServerNotification>{};
}

toolkit::async::Future<bool> InboxItems::markRead(InboxItemKind kind, std::int64_t id) {
  return markReadTask(kind, id);
}

}  // namespace korvel::app
