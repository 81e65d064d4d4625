#include "app/main/push_open_wiring.h"

#include <cstdint>
#include <utility>

#include "app/features/assistant/zel_workspace.h"
#include "app/pages/announcements/notices/announcement_notices.h"
#include "app/pages/announcements/notices/bell_notices.h"
#include "app/pages/announcements/notices/notice_offer_actions.h"
#include "app/pages/announcements/notices/notice_text.h"
#include "app/pages/support/support_page.h"
#include "app/services/local_stores/local_store_context.h"
#include "app/services/notifications/bell_action/bell_payloads.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "app/services/notifications/push/app_badge.h"
#include "app/services/notifications/server_calls/server_feed_calls.h"
#include "app/services/tray/desktop_tray.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/text/number_text.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

using toolkit::async::Future;

namespace {

toolkit::async::Task<void> markRead(std::int64_t id) {
  toolkit::async::Task<std::optional<int>> marking = markServerNotificationRead(id);
  co_await marking;
}

toolkit::ui::BuildContext* currentScreen() {
  toolkit::ui::BuildContext* context = zelNavigatorKey()->currentContext();
  return context != nullptr && context->mounted() ? context : nullptr;
}

// When the message has no time of its own, the notice is dated now.
time::MicroTime noticeTime(const PushNotice& notice) {
  return time::toMicroTime(notice.time.value_or(LocalStoreContext::get().wallNow()));
}

toolkit::async::Task<bool> openAnnouncementBySlug(std::string slug) {
  toolkit::async::Future<void> refreshing = Announcements::refresh(/*force=*/true);
  co_await refreshing;
  std::optional<Announcement> found;
  for (const Announcement& a : Announcements::items().value()) {
    if (a.slug() == slug) found = a;
  }
  toolkit::ui::BuildContext* context = currentScreen();
  if (!found || context == nullptr) co_return false;
  toolkit::async::Future<void> opening = openAnnouncement(*context, *found);
  co_await opening;
  co_return true;
}

}  // namespace

PushOpenPages defaultPushOpenPages() {
  PushOpenPages p;
  p.trayReady = [] { return DesktopTray::supported() && DesktopTray::instance().initialised(); };
  p.showWindow = [] { return DesktopTray::instance().show(); };
  p.currentScreen = [] { return currentScreen(); };
  p.refreshServerNotifications = [] { return ServerNotifications::refresh(/*force=*/true); };
  p.markServerNotificationReadByText = [](std::string title, std::string body) {
    return ServerNotifications::markReadByText(title, body);
  };
  p.assertAppBadge = [] { return AppBadge::assertNow(); };
  p.openAnnouncementBySlug = [](std::string slug) -> Future<bool> { return openAnnouncementBySlug(std::move(slug)); };
  p.markServerNotificationRead = [](std::string id) -> Future<void> {
    const std::optional<std::uint64_t> number = text::wholeNumber(id);
    if (!number || *number > static_cast<std::uint64_t>(INT64_MAX)) return toolkit::async::makeReadyFuture();
    return markRead(static_cast<std::int64_t>(*number));
  };
  p.openSupport = [](toolkit::ui::BuildContext& context) -> Future<void> {
    return MyNavigator::pushToRight(context, "support",
                                    SupportPage::create({.source = SupportSource::appSupport,
                                                         .text = "",
                                                         .category = SupportCategory::connection}))
        .then([](const std::any&) {});
  };
  p.isAgentConfirm = [](const std::string& payload) { return bellIsAgentConfirm(payload); };
  p.showAgentConfirm = [](toolkit::ui::BuildContext& context, PushNotice notice, std::string payload) {
    const time::MicroTime at = noticeTime(notice);
    return showAgentConfirmNotice(context, at, std::move(notice.body), std::move(payload), notice.source,
                                  std::move(notice.title));
  };
  p.showNoticeOffer = [](toolkit::ui::BuildContext& context, PushNotice notice, NoticeOffer offer) {
    const time::MicroTime at = noticeTime(notice);
    return showNoticeOffer(context, at, std::move(notice.body), offer, notice.source, std::move(notice.title));
  };
  p.showText = [](toolkit::ui::BuildContext& context, PushNotice notice, std::string kind) {
    const time::MicroTime at = noticeTime(notice);
    return showNotificationText(context, std::move(notice.body), std::move(notice.title),
                                {.at = at, .kind = std::move(kind)});
  };
  return p;
}

}  // namespace korvel::app
