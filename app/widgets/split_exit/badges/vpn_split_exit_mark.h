#pragma once

// VpnSplitExitMark: the small mark of one exit of a split scheme: a globe for traffic that
// leaves directly, else the flag of the exit service's place (its first letter on a disc
// when it has no flag), read out as the place's title.
//
//   VpnSplitExitMark::create({.exit = line.splitExit(), .size = 20})

#include "app/services/split_exits/split_exits.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct VpnSplitExitMarkProps {
  toolkit::ui::KeyRef key;
  SplitExit exit;
  double size = 20;
};

class VpnSplitExitMark final
    : public toolkit::ui::PropsWidget<VpnSplitExitMark, toolkit::ui::StatelessWidget, VpnSplitExitMarkProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
