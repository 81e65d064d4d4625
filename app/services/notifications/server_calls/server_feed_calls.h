#pragma once

// The backend's two inbox feeds of the account, and marking their single items. The calls
// answer plainly (a feed or nothing, a count or nothing), never fail towards their callers
// and record nothing; an answer that arrives after a sign-out or an account switch is
// dropped.
//
//   std::optional<ServerNotificationsFeed> n = co_await fetchServerNotifications({.accountScope = scope});
//   std::optional<AnnouncementsFeed> a = co_await fetchAnnouncements({.language = "en"});
//   std::optional<int> unread = co_await markServerNotificationRead(42);
//   std::optional<int> left = co_await touchAnnouncement(7, "dismissed");
//
// Feeds: GET "/notifications" and GET "/announcements?lang=..." as account requests (one
// token refresh and one repeat after a 401, 15 s to answer). A 200 whose "data" object holds
// the list; items that do not read are dropped. With the caller's own scope the answer must
// be complete ("unread" an integer of at least 0 and the list a list); without one, a
// missing "unread" is the number of unread items.
//
// Marks: POST "/notifications/<id>/read" and POST "/announcements/<id>/<read|clicked|dismissed>",
// without a body, with the access token present at the start and the inbox owner guard (no
// refresh: a 401 is none); the answer is the new "unread" count of the 200 answer's "data".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/announcement.h"
#include "app/models/server_notification.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct ServerNotificationsFeed {
  std::vector<ServerNotification> notifications;
  int unread = 0;
};

struct AnnouncementsFeed {
  std::vector<Announcement> announcements;
  int unread = 0;
};

struct FetchServerNotificationsArgs {
  std::optional<AccountRequestScope> accountScope;
};

struct FetchAnnouncementsArgs {
  // The inbox passes "en", "ru" or "zh".
  std::string language = "en";
  std::optional<AccountRequestScope> accountScope;
};

inline constexpr std::size_t kInboxFeedBytes = 1024 * 1024;

toolkit::async::Task<std::optional<ServerNotificationsFeed>> fetchServerNotifications(
    FetchServerNotificationsArgs args = {});
toolkit::async::Task<std::optional<AnnouncementsFeed>> fetchAnnouncements(FetchAnnouncementsArgs args = {});

toolkit::async::Task<std::optional<int>> markServerNotificationRead(std::int64_t id);
// `action`: "read", "clicked" or "dismissed"; anything else sends nothing.
toolkit::async::Task<std::optional<int>> touchAnnouncement(std::int64_t id, std::string action);

// The inbox owner guard of a marking call started now: true while the account revision is
// unchanged and the current access token's owner is the one present now.
CurrencyTest inboxOwnerGuard();

}  // namespace korvel::app
