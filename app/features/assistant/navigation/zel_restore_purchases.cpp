#include "app/features/assistant/navigation/zel_restore_purchases.h"

#include <chrono>
#include <exception>
#include <string>

#include "app/features/assistant/zel_workspace.h"
#include "app/services/store/my_purch.h"
#include "app/widgets/notice_impression.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr std::chrono::seconds kMessageShown{8};

void showFailure(const std::string& text, const CurrencyTest& isCurrent) {
  auto* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  if (navigator == nullptr || !navigator->mounted()) return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(navigator->context());
  if (messenger == nullptr) return;
  messenger
      ->showSnackBar({.content = NoticeImpression::create({.reason = "restore_failed",
                                                           .severity = "error",
                                                           .presentation = "snackbar",
                                                           .identity = "restore_failed",
                                                           .isStillCurrent = isCurrent,
                                                           .child = ui::Text::create({.data = text})}),
                      .duration = kMessageShown})
      .ignore();
}

}  // namespace

toolkit::async::Task<> restoreZelPurchases(AccountRequestScope scope, CurrencyTest isCurrent) {
  try {
    toolkit::async::Future<void> restoring = MyPurch::restore(scope, [isCurrent](const std::string& text) {
      if (!isCurrent || isCurrent()) showFailure(text, isCurrent);
    });
    co_await restoring;
  } catch (const std::exception& error) {
    log::warning("ZEL", std::string("restore of store purchases failed: ") + error.what());
  }
}

}  // namespace korvel::app
