#include "app/services/notifications/push/app_badge.h"

#include "app/services/notifications/inbox/inbox_unread.h"

namespace korvel::app {
namespace {

std::optional<int>& written() {
  static std::optional<int> count;
  return count;
}

// The platform's badge write: nothing to draw on, so it only remembers the count.
toolkit::async::Future<void> writeBadge(int count, bool force) {
  (void)force;
  written() = count;
  return toolkit::async::makeReadyFuture();
}

}  // namespace

toolkit::async::Future<void> AppBadge::assertNow() { return writeBadge(currentInboxUnread(), /*force=*/true); }

std::optional<int> AppBadge::lastWritten() { return written(); }

toolkit::async::Future<void> openSystemNotificationSettings() { return toolkit::async::makeReadyFuture(); }

}  // namespace korvel::app
