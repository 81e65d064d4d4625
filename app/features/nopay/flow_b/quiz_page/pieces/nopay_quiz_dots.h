#pragma once

// The quiz's progress dots: one per question in the current order, the current one wider
// and in the accent colour; readers hear "quiz_progress" (question n of total).
//
//   NopayQuizDots::create({.count = 3, .index = 1})

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayQuizDotsProps {
  toolkit::ui::KeyRef key;
  int count = 0;
  int index = 0;
};

class NopayQuizDots final
    : public toolkit::ui::PropsWidget<NopayQuizDots, toolkit::ui::StatelessWidget, NopayQuizDotsProps> {
 public:
  static constexpr double kDot = 6;
  static constexpr double kCurrent = 18;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
