#pragma once

// PremiumBenefitsGrid: items two per row, the two sharing the row's width equally with a gap
// of 12 and their tops aligned; an odd last item fills its row alone. Rows are 12 apart, with
// no gap after the last.
//
//   PremiumBenefitsGrid::create({.items = {fast, personal, share}})   // two rows: 2 + 1

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PremiumBenefitsGridProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetList items;
};

class PremiumBenefitsGrid final
    : public toolkit::ui::PropsWidget<PremiumBenefitsGrid, toolkit::ui::StatelessWidget, PremiumBenefitsGridProps> {
 public:
  static constexpr double kGap = 12;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
