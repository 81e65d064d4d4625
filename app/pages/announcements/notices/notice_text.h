#pragma once

// showNotificationText: a notice's text in the notice sheet: a transient item (id 0, no
// slug, importance "normal", no button of its own) of the given kind with the title, the
// body and the time `at` (now when none), shown with the action label and onAction, and
// the list of actions. Completes when the sheet closes.
//
//   co_await showNotificationText(context, body, title, {.at = firedAt, .kind = "reminder"});
//   co_await showNotificationText(context, body, title, {.actions = checkoutButtons});

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

struct NoticeTextOptions {
  std::string actionLabel;
  std::vector<NoticeSheetAction> actions;
  std::optional<time::MicroTime> at;
  std::string kind = "news";
  std::function<toolkit::async::Future<void>(NoticeScreen screen)> onAction;
};

toolkit::async::Future<void> showNotificationText(toolkit::ui::BuildContext& context, std::string body,
                                                  std::string title, NoticeTextOptions options = {});

}  // namespace korvel::app
