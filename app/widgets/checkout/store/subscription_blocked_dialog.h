#pragma once

// The subscription-blocked dialog (key "subscription-blocked-dialog"): auto-renewal cannot be
// chosen because a store subscription is already active for this service. A rounded dialog
// at most 400 wide: the title "auto_renewal", the text "renewal_autorenew_store_active",
// "store_manage_subscription" (key "subscription-blocked-manage") as the primary button when
// `onManage` is given, and "close" (key "subscription-blocked-close"). Tapping outside closes it.
//
//   co_await showSubscriptionBlockedDialog(context, openManagement);

#include <functional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SubscriptionBlockedDialogProps {
  toolkit::ui::KeyRef key;
  // Opens the store's subscription management; the dialog closes first.
  std::function<void()> onManage;
};

class SubscriptionBlockedDialog final
    : public toolkit::ui::PropsWidget<SubscriptionBlockedDialog, toolkit::ui::StatelessWidget,
                                      SubscriptionBlockedDialogProps> {
 public:
  static constexpr const char* kKey = "subscription-blocked-dialog";
  static constexpr const char* kManageKey = "subscription-blocked-manage";
  static constexpr const char* kCloseKey = "subscription-blocked-close";
  static constexpr double kMaxWidth = 400;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// Shows the dialog; completes when it is closed.
toolkit::async::Future<void> showSubscriptionBlockedDialog(toolkit::ui::BuildContext& context,
                                                           std::function<void()> onManage = {});

}  // namespace korvel::app
