/*
 * Wraps a title and a body into a transient sheet item and hands it, with the buttons from the
 * options, to showNoticeSheet, whose future is returned unchanged.
 */
#include "app/pages/announcements/notices/notice_text.h"

#include <utility>

#include "app/pages/announcements/sheet/notification_sheet.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

toolkit::async::Future<void> showNotificationText(toolkit::ui::BuildContext& context, std::string body,
                                                  std::string title, NoticeTextOptions options) {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  // A time given by the caller wins. Otherwise the current executor's clock is asked, so code run
  // on virtual time gets the virtual date; the system clock serves when no executor is current.
  const time::MicroTime at =
      options.at ? *options.at
                 : time::toMicroTime(executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow());
  return showNoticeSheet(context, {.item = {.id = 0,
                                            .kind = std::move(options.kind),
                                            .title = std::move(title),
                                            .body = std::move(body),
                                            .time = at},
                                   .actionLabel = std::move(options.actionLabel),
                                   .onAction = std::move(options.onAction),
                                   .actions = std::move(options.actions)});
}

}  // namespace korvel::app
