#pragma once

// PortPendingBar: the bar that floats over the ports list while changes wait (key
// "pending-bar"): a warning dot, "ports_pending_n" with the count, the hint
// "ports_pending_hint" and a compact "ports_apply" button (key "apply").
//
//   PortPendingBar::create({.count = changes.size(), .onApply = review})

#include <cstddef>
#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortPendingBarProps {
  toolkit::ui::KeyRef key;
  std::size_t count = 0;
  std::function<void()> onApply;
};

class PortPendingBar final
    : public toolkit::ui::PropsWidget<PortPendingBar, toolkit::ui::StatelessWidget, PortPendingBarProps> {
 public:
  static constexpr const char* kKey = "pending-bar";
  static constexpr const char* kApplyKey = "apply";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
