#pragma once

// AddressRow: one address on the consoles page, in a bordered row carrying the given key: its
// label (small, grey, bold), the value as selectable monospace text filling the row, and a
// copy button (tooltip "copy") that runs the given action, with the TV focus ring while it
// holds the focus. Without an action the button is shown disabled.
//
// The value is a read-only line: a click puts the caret in it, Shift with the arrows or
// Ctrl+A selects and Ctrl+C copies. Focus traversal (Tab, the remote's arrows) passes over
// it to the copy button, which copies the whole value in one press.
//
//   detail::AddressRow::create({.label = "DNS 1", .value = "198.51.100.53", .onCopy = copy})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

struct AddressRowProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::string value;
  std::function<void()> onCopy;
};

class AddressRow final
    : public toolkit::ui::PropsWidget<AddressRow, toolkit::ui::StatefulWidget, AddressRowProps> {
 public:
  // The value's face: the first installed of Windows' console faces, then the Linux ones;
  // "monospace" (whatever the system calls so) when none is.
  static std::string monospaceFamily();
  static constexpr double kCopyRingRadius = 20;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app::detail
