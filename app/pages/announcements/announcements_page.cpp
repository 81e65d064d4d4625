#include "app/pages/announcements/announcements_page.h"

#include "app/widgets/dialogs.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app::announcements_page {

namespace ui = toolkit::ui;

toolkit::async::Future<void> showNotificationText(ui::BuildContext& context, std::string body, std::string title,
                                                  std::string /*kind*/, std::optional<time::WallTime> /*time*/) {
  return showAppConfirmDialog(context, {.title = std::move(title),
                                        .message = std::move(body),
                                        .confirmText = ui::Localizations::of(context).tr("close"),
                                        .confirmKey = ui::ValueKey<std::string>::make(kNoticeCloseKey),
                                        .showCancel = false})
      .then([](const std::optional<bool>&) {});
}

}  // namespace korvel::app::announcements_page
