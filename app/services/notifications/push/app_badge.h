#pragma once

// AppBadge: the unread inbox count on the application's icon. The desktop's launcher has no
// icon badge here; the tray's menu shows the same count from the inbox's own change source,
// so writing the badge completes at once and changes nothing.
//
//   co_await AppBadge::assertNow();     // after an inbox refresh, a mark-all, a push read

#include <optional>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AppBadge {
 public:
  // Writes the current unread inbox count to the badge, forced.
  static toolkit::async::Future<void> assertNow();
  // The count the last assertNow() wrote; none before one (tests).
  static std::optional<int> lastWritten();
};

// Opens the system's notification settings, where a refused permission can be granted;
// the desktop has no such page to open, so it completes at once.
toolkit::async::Future<void> openSystemNotificationSettings();

}  // namespace korvel::app
