#pragma once

// The announcements page's notice of a notification's text (a tapped reminder, a push
// message). Until the inbox screens come it is the app's plain dialog: the title, the body
// and one "close" button.
//
//   co_await announcements_page::showNotificationText(context, body, title, "reminder", firedAt);

#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app::announcements_page {

inline constexpr const char* kNoticeCloseKey = "notification-text-close";

// Completes when the notice is closed. `kind` ("reminder", "news") and `time` (when the
// notification fired or was sent) are for the inbox's own notice.
toolkit::async::Future<void> showNotificationText(toolkit::ui::BuildContext& context, std::string body, std::string title,
                                                  std::string kind, std::optional<time::WallTime> time);

}  // namespace korvel::app::announcements_page
