#pragma once

// InboxItems: the items of the inbox's two server feeds — announcements and server
// notifications — as the last inbox refresh (InboxSync) found them for the signed-in
// account, and marking one of them read. Items of another account revision than the
// current one are not answered. Listeners hear of every change of the items.
//
//   auto handle = InboxItems::changes().addScopedListener(redraw);
//   for (const Announcement& a : InboxItems::announcements()) ...
//   co_await InboxItems::markRead(InboxItemKind::notification, 501);

#include <cstdint>
#include <optional>
#include <vector>

#include "app/models/announcement.h"
#include "app/models/server_notification.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

enum class InboxItemKind { announcement, notification };

class InboxItems {
 public:
  static toolkit::async::ChangeNotifier& changes();

  // The feeds' items for an account revision; a feed that is none keeps the items it had.
  // Items of an older revision are dropped first.
  static void remember(int accountRevision, std::optional<std::vector<Announcement>> announcements,
                       std::optional<std::vector<ServerNotification>> notifications);
  static void clear();

  static std::vector<Announcement> announcements();
  static std::vector<ServerNotification> notifications();

  // Marks one item read on the backend ("read" for an announcement). When the backend
  // answers the new unread count, the kept item gets a read time and the inbox's unread
  // count takes the answer; true then. False when nothing was marked (no such answer, or the
  // account changed meanwhile): the items stay as they were.
  static toolkit::async::Future<bool> markRead(InboxItemKind kind, std::int64_t id);
};

}  // namespace korvel::app
