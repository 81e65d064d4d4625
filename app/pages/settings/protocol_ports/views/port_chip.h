#pragma once

// PortChip: a chip that runs its action on a tap or on the remote's select key (it takes the
// focus ring). Selected: a blue tint and border with a white label.
//
//   PortChip::create({.key = k("chip-8443"), .label = "8443", .selected = port == 8443, .onPressed = pick})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortChipProps {
  toolkit::ui::KeyRef key;
  std::string label;
  bool selected = false;
  std::function<void()> onPressed;
};

class PortChip final : public toolkit::ui::PropsWidget<PortChip, toolkit::ui::StatelessWidget, PortChipProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
