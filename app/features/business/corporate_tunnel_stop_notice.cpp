/*
 * Records why a tunnel was stopped and, when the root navigator is mounted, tells the user in a
 * dialog without a cancel button. The reason enters the shared notifier first, so its listeners
 * learn of it even when no dialog can be shown.
 */
#include "app/features/business/corporate_tunnel_stop_notice.h"

#include "app/features/business/corporate_activity_notice.h"
#include "app/widgets/dialogs.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

std::string CorporateTunnelStopNotice::messageKey(Reason reason) {
  // Any reason other than policyChanged gets the unreachable message.
  return reason == Reason::policyChanged ? "business_tunnel_stopped_policy_changed"
                                         : "business_tunnel_stopped_policy_unreachable";
}

toolkit::async::ValueNotifier<std::optional<CorporateTunnelStopNotice::Reason>>& CorporateTunnelStopNotice::latest() {
  static auto* reason = new toolkit::async::ValueNotifier<std::optional<Reason>>(std::nullopt);  // never freed
  return *reason;
}

void CorporateTunnelStopNotice::show(Reason reason) {
  latest().setValue(reason);
  toolkit::ui::NavigatorState* navigator = CorporateActivityNotice::rootNavigator();
  if (navigator == nullptr || !navigator->mounted()) return;
  const toolkit::l10n::Localizations& texts = toolkit::ui::Localizations::of(navigator->context());
  AppConfirmDialogRequest request;
  request.title = texts.tr("business_tunnel_stopped_title");
  request.message = texts.tr(messageKey(reason));
  request.confirmText = texts.tr("ok");
  request.confirmKey = toolkit::ui::ValueKey<std::string>::make("corporate-tunnel-stopped-ok");
  request.showCancel = false;
  // show returns without waiting for the dialog; the answer is dropped because there is nothing to
  // choose.
  showAppConfirmDialog(navigator->context(), std::move(request)).ignore();
}

}  // namespace korvel::app
