#pragma once

// PortDot: the 8 × 8 warning-tone circle that marks a pending change.
//
//   PortDot::create({})

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortDotProps {
  toolkit::ui::KeyRef key;
};

class PortDot final : public toolkit::ui::PropsWidget<PortDot, toolkit::ui::StatelessWidget, PortDotProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
