#pragma once

// VpnSplitChip: the green "split_tunneling_chip" tag of a service whose traffic is split (key
// "vpn-tag-split"): a route icon (12) and the label at 11 points, weight 600, on a teal
// pill. Its width is the label's plus kExtraWidth.

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct VpnSplitChipProps {
  toolkit::ui::KeyRef key;
};

class VpnSplitChip final
    : public toolkit::ui::PropsWidget<VpnSplitChip, toolkit::ui::StatelessWidget, VpnSplitChipProps> {
 public:
  static constexpr double kLabelSize = 11;
  // Padding (7 each side), the icon (12) and its gap (4).
  static constexpr double kExtraWidth = 30;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
