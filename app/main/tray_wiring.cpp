/*
 * Fills two steps of the tray's services from the layers above, the quit question and the nopay
 * lines, and hands the set to withDefaults for the rest.
 */
#include "app/main/tray_wiring.h"

#include <string>
#include <utility>

#include "app/features/nopay/tray/nopay_tray_lines.h"
#include "app/widgets/dialogs.h"
#include "platform/toolkit/ui/foundation/key.h"

namespace korvel::app {

namespace ui = toolkit::ui;

toolkit::async::Future<std::optional<bool>> askTrayQuit(ui::BuildContext& context, TrayQuitDialog dialog) {
  // keepLabel is copied while the other texts are moved, because showCancel reads it again below:
  // without a label, the dialog is asked to show no cancel button.
  return showAppConfirmDialog(context, {.title = std::move(dialog.title),
                                        .message = std::move(dialog.body),
                                        .confirmText = std::move(dialog.quitLabel),
                                        .confirmKey = ui::ValueKey<std::string>::make("tray-disconnect-quit"),
                                        .cancelText = dialog.keepLabel,
                                        .danger = true,
                                        .showCancel = dialog.keepLabel.has_value()});
}

DesktopTrayServices wiredTrayServices() {
  DesktopTrayServices services;
  services.askQuit = &askTrayQuit;
  services.nopayLines = &NopayTraySource::current;
  return DesktopTrayServices::withDefaults(std::move(services));
}

}  // namespace korvel::app
