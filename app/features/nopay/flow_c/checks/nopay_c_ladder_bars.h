#pragma once

// The checks page's ladder: three bars side by side (the first stage, the second stage that
// signing in unlocks, paid use without a limit) sized and filled as NopayCLadderShape says,
// with a line of labels under them; the stage that runs is named in green.

#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct LadderProps {
  toolkit::ui::KeyRef key;
  NopayCPageValues values;
};

class Ladder final : public toolkit::ui::PropsWidget<Ladder, toolkit::ui::StatelessWidget, LadderProps> {
 public:
  // Followed by the bar's number, 1 to 3.
  static constexpr const char* kBarKeyPrefix = "nopay-c3-bar-";
  static constexpr double kLabelHeight = 18;
  static constexpr double kPaidLabelWidth = 84;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// One bar: a thin rounded track, its start part as wide as the fill painted with the blue to
// green gradient; an outlined bar shows a faint outline while its fill is exactly 0.
struct SegmentProps {
  toolkit::ui::KeyRef key;
  double width = 0;
  double fill = 0;
  bool outlined = false;
};

class Segment final : public toolkit::ui::PropsWidget<Segment, toolkit::ui::StatelessWidget, SegmentProps> {
 public:
  static constexpr double kHeight = 8;

  // Whether the outline shows.
  bool outlineShown() const { return props.outlined && props.fill == 0; }

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
