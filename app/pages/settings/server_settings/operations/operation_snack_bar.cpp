#include "app/pages/settings/server_settings/operations/operation_snack_bar.h"

#include <utility>

#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void showOperationSnackBar(ServerSettingsState& page, OperationSnackBar message) {
  if (!page.mounted()) return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(page.context());
  if (messenger == nullptr) return;
  const std::string identity = message.reason;
  messenger
      ->showSnackBar({.content = NoticeImpression::create({.reason = std::move(message.reason),
                                                            .severity = std::move(message.severity),
                                                            .presentation = "snackbar",
                                                            .screen = ServerSettingsPage::kScreenName,
                                                            .identity = identity,
                                                            .serviceId = std::move(message.serviceId),
                                                            .isStillCurrent = std::move(message.isCurrent),
                                                            .child = ui::Text::create({.data = std::move(message.text)})})})
      .ignore();
}

}  // namespace korvel::app
