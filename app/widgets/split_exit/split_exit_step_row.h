#pragma once

// detail::StepRow: one numbered step of the split-exit status panel. Two columns of one
// height: on the left (28 wide) a 24-point circle with the number in white bold, filled with
// the accent blue for step 1 and the dark surface otherwise, and, unless it is the last step,
// a 2-point connector down to the next row (3 clear above and below); after a gap of 10, the
// step's title, its text and its pill button (38 high, the primary look only for step 1),
// with 14 below (8 for the last step).
//
//   detail::StepRow::create({.number = i + 1, .step = steps[i], .isLast = i + 1 == steps.size()})

#include "app/widgets/split_exit/split_exit_status_panel.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct StepRowProps {
  toolkit::ui::KeyRef key;
  // 1-based place in the panel's list.
  int number = 1;
  SplitExitStep step;
  bool isLast = false;
};

class StepRow final : public toolkit::ui::PropsWidget<StepRow, toolkit::ui::StatelessWidget, StepRowProps> {
 public:
  static constexpr double kColumnWidth = 28;
  static constexpr double kCircle = 24;
  static constexpr double kConnectorWidth = 2;
  static constexpr double kConnectorGap = 3;
  static constexpr double kGap = 10;
  static constexpr double kBottomGap = 14;
  static constexpr double kLastBottomGap = 8;
  static constexpr double kButtonHeight = 38;
  static toolkit::ui::KeyRef circleKey(int number);
  static toolkit::ui::KeyRef connectorKey(int number);
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  // What the circle is filled with.
  toolkit::ui::Color circleFill() const;
};

}  // namespace korvel::app::detail
