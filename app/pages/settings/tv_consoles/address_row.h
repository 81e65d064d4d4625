#pragma once

// AddressRow: one address on the consoles page: its label, the value in monospace filling
// the row, and a copy button (tooltip "copy") that runs the given action. Without an action
// the button is shown disabled.
//
//   detail::AddressRow::create({.label = "DNS 1", .value = "198.51.100.53", .onCopy = copy})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct AddressRowProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::string value;
  std::function<void()> onCopy;
};

class AddressRow final
    : public toolkit::ui::PropsWidget<AddressRow, toolkit::ui::StatelessWidget, AddressRowProps> {
 public:
  static constexpr const char* kMonospaceFamily = "monospace";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
