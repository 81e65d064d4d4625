#pragma once

// InboxMarkAllButton: the inbox's "mark all read" button (key "inbox-mark-all-read"). While
// a run is going it reads "notification_mark_all_working" with a small progress indicator in
// place of the done-all icon, and is announced as a live region; without onPressed it is
// disabled.
//
//   InboxMarkAllButton::create({.running = running, .onPressed = canRun ? markAll : nullptr})

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct InboxMarkAllButtonProps {
  toolkit::ui::KeyRef key;
  bool running = false;
  std::function<void()> onPressed;
};

class InboxMarkAllButton final
    : public toolkit::ui::PropsWidget<InboxMarkAllButton, toolkit::ui::StatelessWidget, InboxMarkAllButtonProps> {
 public:
  static constexpr const char* kKey = "inbox-mark-all-read";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
