#pragma once

// UpdateStatusCard: the home screen's update card, one state of the updater drawn with the
// actions its banner hands in: a panel at most 560 wide (key "update-status-card") with a
// square badge, a one-line title, a body of at most two lines, an optional pill button, an
// optional close button and, below, a progress bar or a row. The idle state draws nothing; a
// ready Linux package update draws the package card (linux_ready_card.h).
//
//   UpdateStatusCard::create({.state = flow.state().value(), .clientVersion = ClientIdentity::version(),
//                             .onUpdate = [] { flow.download(); }, .onCancel = ..., .onRestart = ...,
//                             .onRetry = ..., .onDismiss = ...})

#include <functional>
#include <string>

#include "app/services/update/update_state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct UpdateStatusCardProps {
  toolkit::ui::KeyRef key;
  UpdateState state;
  // The running client's version ("1.2.3+45").
  std::string clientVersion;
  std::function<void()> onUpdate;
  std::function<void()> onCancel;
  std::function<void()> onRestart;
  std::function<void()> onRetry;
  std::function<void()> onDismiss;
  // The package card of other systems (a Linux update the user installs with a command):
  // its open action, the copy notice (AppUpdateFlow::linuxCommandCopied) and the command.
  // The Windows build never prepares such an update and gives no command.
  std::function<void()> onOpenPackage;
  std::function<void()> onCommandCopied;
  std::string linuxCommand;
};

class UpdateStatusCard final
    : public toolkit::ui::PropsWidget<UpdateStatusCard, toolkit::ui::StatelessWidget, UpdateStatusCardProps> {
 public:
  static constexpr double kMaxWidth = 560;
  static constexpr const char* kKey = "update-status-card";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
