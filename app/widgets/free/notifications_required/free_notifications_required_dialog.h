#pragma once

// FreeNotificationsRequiredDialog: the free plan's condition that push and e-mail
// notifications stay on. It shows which of the two channels is on now and offers three ways
// on: enable both and connect, take the shared plan, or try the personal plan. It renders and
// hands each choice to its caller's action; only its close button closes it by itself (with
// false).
//
//   std::optional<bool> enabled = co_await showFreeNotificationsRequiredDialog(context, {
//       .pushEnabled = push, .emailEnabled = email,
//       .onEnable = enableAndConnect, .onShared = openShared, .onPersonal = openPersonal,
//       .upsell = caps.upsell});
//
// Texts are inline Russian, Chinese or English, picked by the current locale's language code
// ("ru", "zh", anything else English); the shared plan's price is the upsell's monthly shared
// sum, else "$1.99".

#include <functional>
#include <optional>
#include <string>

#include "app/models/free_tier/free_upsell.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct FreeNotificationsRequiredDialogProps {
  toolkit::ui::KeyRef key;
  // The channels as the caller counts them (both false when it forces the prompt).
  bool pushEnabled = false;
  bool emailEnabled = false;
  std::function<void()> onEnable;
  std::function<void()> onShared;
  std::function<void()> onPersonal;
  std::optional<FreeUpsell> upsell;
};

// At most 460 wide, scrolling when the window is short: a header row (a badge with a ringing
// bell and the condition, the close button), the title, the body, the push and e-mail status
// rows (green with "enabled" while on, amber with "disabled" otherwise), then the filled
// enable button, the outlined shared button and the personal text button.
class FreeNotificationsRequiredDialog final
    : public toolkit::ui::PropsWidget<FreeNotificationsRequiredDialog, toolkit::ui::StatelessWidget,
                                      FreeNotificationsRequiredDialogProps> {
 public:
  static constexpr const char* kKey = "free-notifications-required-dialog";
  static constexpr const char* kCloseKey = "free-notif-dialog-close";
  static constexpr const char* kEnableKey = "free-notif-dialog-enable";
  static constexpr const char* kSharedKey = "free-notif-dialog-shared";
  static constexpr const char* kPersonalKey = "free-notif-dialog-personal";
  // Keys of the two status rows (their chips carry the row key and "-chip").
  static constexpr const char* kPushRowKey = "free-notif-dialog-push";
  static constexpr const char* kEmailRowKey = "free-notif-dialog-email";
  static constexpr double kMaxWidth = 460;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// Shows the dialog and completes with its result: the close button gives false; a dismissal
// without a button gives none (callers treat it as false). The show closes the dialog before
// running an action, as both callers want: enable closes it with true and then runs
// `onEnable`; shared and personal close it with false and then run their action.
toolkit::async::Future<std::optional<bool>> showFreeNotificationsRequiredDialog(
    toolkit::ui::BuildContext& context, FreeNotificationsRequiredDialogProps props);

}  // namespace korvel::app
