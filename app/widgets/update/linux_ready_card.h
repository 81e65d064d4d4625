#pragma once

// LinuxReadyCard: the update card of a downloaded Linux update that the user installs with a
// command (install method linuxPackage or linuxRepoCommand), drawn in the update card's frame
// (key "update-card-linux"): a terminal badge, the title "update_linux_title" with the
// version label, the hint "update_linux_hint", the close button; below, the command after a
// "$ " prompt as selectable text ("update-linux-command") with a copy button
// ("update-linux-copy"), and the line "update_linux_after" with, for linuxPackage only, the
// open pill ("update-linux-open").
//
// Copying runs the copy notice, puts the command on the clipboard (a refusal is ignored)
// and, while the card is shown under a message area, shows "update_linux_copied".
//
// The Windows build never prepares a Linux update; it gives an empty command.

#include <functional>
#include <string>

#include "app/services/update/update_state.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

struct LinuxReadyCardProps {
  toolkit::ui::KeyRef key;
  UpdateState state;
  std::string versionLabel;
  std::string command;
  std::function<void()> onCommandCopied;
  std::function<void()> onOpen;
  std::function<void()> onDismiss;
};

class LinuxReadyCard final
    : public toolkit::ui::PropsWidget<LinuxReadyCard, toolkit::ui::StatefulWidget, LinuxReadyCardProps> {
 public:
  static constexpr const char* kKey = "update-card-linux";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app::detail
