#pragma once

// AnnouncementsPage: the inbox screen (route name "Announcements Page"), opened without
// arguments from the home screen's bell and the tray menu's inbox entry. It lists the
// announcements, the server notifications and the delivered reminders in one list, newest
// first, under five filter chips with unread counts; an item opens (and is marked read) on a
// tap, can be hidden (with undo) and restored from the hidden list, which comes from the
// backend page by page; the whole inbox can be marked read at once. Above the normal view sit
// the company invitation strip and the company administrators' replies; pulling the list down
// loads everything again.
//
//   AnnouncementsPage::open(Navigator::of(context));    // the bell, the tray's "inbox"
//
// announcements_page::showNotificationText: a notification's text in the notice sheet (a
// tapped reminder, a push message), for the app's push opening.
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
  static constexpr const char* kScreenName = "AnnouncementsPage";
  // The list, its empty state, the view toggle, the next hidden page's button; the rows are
  // "inbox-row-" and their identity ("inbox-row-push:501"), the chips "inbox-filter-" and the
  // filter ("inbox-filter-news").
  static constexpr const char* kListKey = "inbox-list";
  static constexpr const char* kEmptyKey = "inbox-empty";
  static constexpr const char* kHiddenToggleKey = "inbox-hidden-toggle";
  static constexpr const char* kLoadMoreKey = "inbox-load-more";
  static constexpr const char* kFilterKeyPrefix = "inbox-filter-";
  static constexpr const char* kSnackBarKey = "inbox-snackbar";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // Pushes the screen on `navigator`; completes when it is closed.
  static toolkit::async::Future<std::any> open(toolkit::ui::NavigatorState& navigator);
};

}  // namespace korvel::app

namespace korvel::app::announcements_page {

// Completes when the notice is closed. `kind` ("reminder", "news") and `time` (when the
// notification fired or was sent) show in the sheet.
toolkit::async::Future<void> showNotificationText(toolkit::ui::BuildContext& context, std::string body, std::string title,
                                                  std::string kind, std::optional<time::WallTime> time);

}  // namespace korvel::app::announcements_page
