#pragma once

// PortPrimaryButton: the filled call to action of the port screens. With an action it has the
// blue gradient and a white label, without one it is dim and does nothing. Compact: natural
// width and 44 high, else full width and 52 high. Busy: a 20 × 20 spinner instead of the
// label (and no action).
//
//   PortPrimaryButton::create({.key = k("review-apply"), .label = text, .onPressed = apply, .busy = busy})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortPrimaryButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  // Empty: disabled.
  std::function<void()> onPressed;
  bool compact = false;
  bool busy = false;
};

class PortPrimaryButton final
    : public toolkit::ui::PropsWidget<PortPrimaryButton, toolkit::ui::StatelessWidget, PortPrimaryButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
