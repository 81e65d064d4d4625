#pragma once

// AnnouncementsPage: the inbox screen (route name "Announcements Page"), opened without
// arguments on top of the current screen. It lists the announcements and the server
// notifications the inbox holds (InboxItems), newest first, each with its title, body and
// date, unread ones marked; it refreshes the feeds when it opens (InboxSync) and shows an
// empty state while there are none. Tapping an item shows its text (showNotificationText)
// and marks it read on the backend.
//
//   AnnouncementsPage::open(Navigator::of(context));    // the bell, the tray's "inbox"
//
// The announcements page's notice of a notification's text (a tapped reminder, a push
// message). Until the inbox screens come it is the app's plain dialog: the title, the body
// and one "close" button.
//
//   co_await announcements_page::showNotificationText(context, body, title, "reminder", firedAt);

#include <any>
#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

struct AnnouncementsPageProps {
  toolkit::ui::KeyRef key;
};

class AnnouncementsPage final
    : public toolkit::ui::PropsWidget<AnnouncementsPage, toolkit::ui::StatefulWidget, AnnouncementsPageProps> {
 public:
  static constexpr const char* kRouteName = "Announcements Page";
  // The list's key and its rows' keys ("inbox-row-announcement-7", "inbox-row-notification-501").
  static constexpr const char* kListKey = "inbox-list";
  static constexpr const char* kEmptyKey = "inbox-empty";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // Pushes the screen on `navigator`; completes when it is closed.
  static toolkit::async::Future<std::any> open(toolkit::ui::NavigatorState& navigator);
};

}  // namespace korvel::app

namespace korvel::app::announcements_page {

inline constexpr const char* kNoticeCloseKey = "notification-text-close";

// Completes when the notice is closed. `kind` ("reminder", "news") and `time` (when the
// notification fired or was sent) are for the inbox's own notice.
toolkit::async::Future<void> showNotificationText(toolkit::ui::BuildContext& context, std::string body, std::string title,
                                                  std::string kind, std::optional<time::WallTime> time);

}  // namespace korvel::app::announcements_page
