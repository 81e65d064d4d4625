#pragma once

// The app's standard dialogs. Each completes with a fixed set of results; a dialog dismissed
// without a choice (a tap outside it, the system back action) completes with none, which
// callers treat as a refusal.
//
//   auto yes = co_await showAppConfirmDialog(context, {.title = tr("logout_title"),
//                                                      .message = tr("logout_body"),
//                                                      .confirmText = tr("logout"),
//                                                      .confirmKey = ValueKey<std::string>::make("logout-confirm"),
//                                                      .danger = true});
//   if (yes == true) logout();
//
//   auto pick = co_await showRuProtocolWarningDialog(context, currentIsDraxo);
//   // false: switch to Draxo; true: keep the protocol just picked; none: leave things as they are

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct AppConfirmDialogRequest {
  std::string title;
  std::string message;
  std::string confirmText;
  // Borne by the confirm control.
  toolkit::ui::KeyRef confirmKey;
  // Unset: the text of "cancel".
  std::optional<std::string> cancelText;
  // Borne by the cancel control.
  toolkit::ui::KeyRef cancelKey;
  // A filled red confirm button instead of the primary button.
  bool danger = false;
  bool showCancel = true;
  // A tap outside the dialog dismisses it (none); false: only its buttons close it.
  bool barrierDismissible = true;
};

// true when confirmed, false when cancelled, none when dismissed.
toolkit::async::Future<std::optional<bool>> showAppConfirmDialog(toolkit::ui::BuildContext& context,
                                                                 AppConfirmDialogRequest request);

// The confirmation dialog's body (what showAppConfirmDialog shows), for screens that embed
// it in a route of their own.
struct AppConfirmDialogProps {
  toolkit::ui::KeyRef key;
  AppConfirmDialogRequest request;
};

class AppConfirmDialog final
    : public toolkit::ui::PropsWidget<AppConfirmDialog, toolkit::ui::StatelessWidget, AppConfirmDialogProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct RuProtocolWarningDialogProps {
  toolkit::ui::KeyRef key;
  bool currentIsDraxo = false;
};

// The alert keyed "ru-protocol-warning": "ru_protocol_warning_title" and
// "ru_protocol_warning_body", then a filled accent button keyed
// "ru-protocol-warning-keep-draxo" (label "ru_protocol_warning_keep_draxo" when the current
// protocol is Draxo, else "ru_protocol_warning_switch_draxo") that closes it with false, and
// under it a text button keyed "ru-protocol-warning-continue" ("ru_protocol_warning_continue")
// that closes it with true.
class RuProtocolWarningDialog final
    : public toolkit::ui::PropsWidget<RuProtocolWarningDialog, toolkit::ui::StatelessWidget,
                                      RuProtocolWarningDialogProps> {
 public:
  static constexpr const char* kDialogKey = "ru-protocol-warning";
  static constexpr const char* kKeepDraxoKey = "ru-protocol-warning-keep-draxo";
  static constexpr const char* kContinueKey = "ru-protocol-warning-continue";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The action of a dialog button: closes the dialog route that `context` is in with `result`,
// once (a second press while the dialog fades out does not pop the page under it).
std::function<void()> closeAppDialogWith(toolkit::ui::BuildContext& context, bool result);

// false when the user chose Draxo, true when the user chose to continue, none when dismissed.
toolkit::async::Future<std::optional<bool>> showRuProtocolWarningDialog(toolkit::ui::BuildContext& context,
                                                                        bool currentIsDraxo);

}  // namespace korvel::app
