/*
 * Runs the store restore for one account scope and turns its outcome into floating messages.
 * MyPurch::restore reports through two callbacks, one for failure texts and one for the final
 * result, and both go through showNotice if the flow is still current. The coroutine waits for the
 * restore to end even when nothing may be shown any more. Exceptions are logged and not passed on,
 * so callers cannot tell a failed restore from a finished one.
 */
#include "app/features/assistant/navigation/zel_restore_purchases.h"

#include <chrono>
#include <exception>
#include <string>

#include "app/features/assistant/zel_workspace.h"
#include "app/services/api/my_api.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/widgets/notice_impression.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr std::chrono::seconds kMessageShown{8};

// One floating message: a failure text of the store service ("restore_failed", an error) or
// the restore's final report ("restore_result", information).
struct RestoreNotice {
  // Reason and severity are plain pointers, so give them string literals; only the text is owned.
  const char* reason;
  const char* severity;
  std::string text;
};

void showNotice(const RestoreNotice& notice, const CurrencyTest& isCurrent) {
  auto* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  // Without a mounted navigator or a messenger above it the message is dropped, not queued.
  if (navigator == nullptr || !navigator->mounted()) return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(navigator->context());
  if (messenger == nullptr) return;
  messenger
      ->showSnackBar({.content = NoticeImpression::create({.reason = notice.reason,
                                                           .severity = notice.severity,
                                                           .presentation = "snackbar",
                                                           .identity = notice.reason,
                                                           .isStillCurrent = isCurrent,
                                                           .child = ui::Text::create({.data = notice.text})}),
                      .duration = kMessageShown})
      .ignore();
}

}  // namespace

toolkit::async::Task<> restoreZelPurchases(AccountRequestScope scope, CurrencyTest isCurrent) {
  try {
    toolkit::async::Future<void> restoring = MyPurch::restore(
        scope,
        [isCurrent](const std::string& text) {
          if (!isCurrent || isCurrent()) showNotice({.reason = "restore_failed", .severity = "error", .text = text}, isCurrent);
        },
        [isCurrent](bool restored) {
          if (isCurrent && !isCurrent()) return;
          showNotice({.reason = "restore_result",
                      .severity = "info",
                      .text = MyAPI::tr(restored ? "successful_restored" : "zel_restore_nothing_found")},
                     isCurrent);
        });
    co_await restoring;
  } catch (const std::exception& error) {
    log::warning("ZEL", std::string("restore of store purchases failed: ") + error.what());
  }
}

}  // namespace korvel::app
