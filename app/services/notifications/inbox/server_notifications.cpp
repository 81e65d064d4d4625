#include "app/services/notifications/inbox/server_notifications.h"

#include "app/services/notifications/inbox/store/inbox_feed_store_impl.h"
#include "lib/text/trim.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

template class InboxFeedStore<ServerNotificationsTraits>;

std::optional<ServerNotification> ServerNotificationsTraits::read(const json::Json& value, time::MicroTime) {
  return ServerNotification::fromJson(value);
}

ServerNotification ServerNotificationsTraits::apply(const ServerNotification& r, std::optional<time::MicroTime>,
                                                    std::optional<bool>, time::MicroTime now) {
  return r.copyWith(now);
}

Task<std::optional<ServerNotificationsFeed>> ServerNotificationsTraits::fetch(std::optional<AccountRequestScope> scope) {
  return fetchServerNotifications({.accountScope = std::move(scope)});
}

Task<std::optional<int>> ServerNotificationsTraits::markOnServer(std::int64_t id) {
  return markServerNotificationRead(id);
}

Future<void> ServerNotifications::markReadByText(const std::string& title, const std::string& body) {
  const std::string wantedTitle(text::trim(title));
  const std::string wantedBody(text::trim(body));
  for (const ServerNotification& n : items().value()) {
    if (n.unread() && n.title() == wantedTitle && n.body() == wantedBody) return markRead(n);
  }
  return toolkit::async::makeReadyFuture();
}

}  // namespace korvel::app
