#include "app/services/notifications/inbox_sync.h"

#include <optional>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/inbox_items.h"
#include "app/services/notifications/inbox_unread.h"
#include "app/services/notifications/server_calls/server_feed_calls.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Task;

namespace {

Task<void> refreshTask() {
  if (!MyAPI::accessToken) {
    clearServerInboxUnread();
    InboxItems::clear();
    co_return;
  }
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  Task<std::optional<AnnouncementsFeed>> announcementsCall = fetchAnnouncements(
      {.language = InboxSync::announcementLanguage(MyAPI::languageCode()), .accountScope = scope});
  const std::optional<AnnouncementsFeed> announcements = co_await announcementsCall;
  Task<std::optional<ServerNotificationsFeed>> notificationsCall = fetchServerNotifications({.accountScope = scope});
  const std::optional<ServerNotificationsFeed> notifications = co_await notificationsCall;
  if (!scope.isCurrent()) co_return;
  InboxItems::remember(scope.expectedAccountRevision(),
                       announcements ? std::optional(announcements->announcements) : std::nullopt,
                       notifications ? std::optional(notifications->notifications) : std::nullopt);
  setServerInboxUnread(scope.expectedAccountRevision(),
                       {.announcements = announcements ? std::optional<int>(announcements->unread) : std::nullopt,
                        .notifications = notifications ? std::optional<int>(notifications->unread) : std::nullopt});
}

}  // namespace

toolkit::async::Future<void> InboxSync::refresh() { return refreshTask(); }

std::string InboxSync::announcementLanguage(const std::string& appLanguage) {
  if (appLanguage == "ru" || appLanguage == "zh") return appLanguage;
  return "en";
}

}  // namespace korvel::app
