/*
 * Runs one chain of waits, from stored data to refreshed data to the pop-up, and gives up when the
 * account or the screen it began with has gone.
 */
#include "app/pages/announcements/popup/home_popup_offer.h"

#include "app/pages/announcements/popup/announcement_popup.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<void> offer(NoticeScreen home) {
  if (!MyAPI::hasAccessToken()) co_return;
  // Noted before the first wait: after a switch to another account a token is present again, and
  // only the revision tells the two apart.
  const int revision = MyAPI::accountRevision().value();
  toolkit::async::Future<void> restoringNotifications = ServerNotifications::restore();
  co_await restoringNotifications;
  // Not waited for, as the pop-up needs the announcements alone.
  ServerNotifications::refresh().ignore();
  toolkit::async::Future<void> restoring = Announcements::restore();
  co_await restoring;
  toolkit::async::Future<void> refreshing = Announcements::refresh();
  co_await refreshing;
  if (!MyAPI::hasAccessToken() || MyAPI::accountRevision().value() != revision) co_return;
  toolkit::ui::BuildContext* shown = shownScreen(home);
  if (shown == nullptr) co_return;
  toolkit::async::Future<void> offered = maybeShowAnnouncementPopup(*shown);
  co_await offered;
}

}  // namespace

toolkit::async::Future<void> offerAnnouncementPopupWhenLoaded(toolkit::ui::BuildContext& home) {
  return offer(noticeScreenOf(home)).future();
}

}  // namespace korvel::app
