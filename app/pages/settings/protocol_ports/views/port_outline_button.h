#pragma once

// PortOutlineButton: an outlined button of the port screens, its icon in the accent tone
// before the label.
//
//   PortOutlineButton::create({.key = k("ports-retry"), .icon = ui::Icons::refresh, .label = t, .onPressed = retry})

#include <functional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortOutlineButtonProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string label;
  // Empty: disabled.
  std::function<void()> onPressed;
};

class PortOutlineButton final
    : public toolkit::ui::PropsWidget<PortOutlineButton, toolkit::ui::StatelessWidget, PortOutlineButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
