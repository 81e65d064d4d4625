#pragma once

// ServerNotifications: the messages the backend addressed to the signed-in account, as the
// inbox holds them (one process-wide store, the announcements' sibling): the list and the
// server's unread count as notifiers, the slot "server_notifications_v1", read marks and
// hiding. A push that was opened is marked read by its title and body.
//
//   co_await ServerNotifications::refresh(/*force=*/true);
//   co_await ServerNotifications::markReadByText(push.title, push.body);
//
// Another account's items are never shown: every operation first checks whose the store
// is, and a store of another owner starts empty.

#include <optional>
#include <string>
#include <vector>

#include "app/models/server_notification.h"
#include "app/services/notifications/inbox/store/inbox_feed_store.h"
#include "app/services/notifications/server_calls/server_feed_calls.h"

namespace korvel::app {

struct ServerNotificationsTraits {
  using Record = ServerNotification;
  using Feed = ServerNotificationsFeed;
  static constexpr const char* kSlot = "server_notifications_v1";
  static constexpr const char* kHideKind = "push";
  static std::vector<std::string> clearedSlots() { return {kSlot}; }
  static std::optional<Record> read(const json::Json& value, time::MicroTime now);
  static std::vector<Record>& records(Feed& feed) { return feed.notifications; }
  static time::MicroTime sortTime(const Record& r) { return r.createdAt(); }
  // A local read mark is always "read now".
  static Record apply(const Record& r, std::optional<time::MicroTime> readAt, std::optional<bool> dismissed,
                      time::MicroTime now);
  static toolkit::async::Task<std::optional<Feed>> fetch(std::optional<AccountRequestScope> scope);
  static toolkit::async::Task<std::optional<int>> markOnServer(std::int64_t id);
};

class ServerNotifications : public InboxFeedStore<ServerNotificationsTraits> {
 public:
  // Marks read the first unread notification whose title and body equal the trimmed texts.
  static toolkit::async::Future<void> markReadByText(const std::string& title, const std::string& body);
};

}  // namespace korvel::app
