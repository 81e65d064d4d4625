#pragma once

// NopayAnswerChip: a pill, 24 high, showing one answer on a faint ground.
//
//   NopayAnswerChip::create({.text = npTr(texts, "check_video")})

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayAnswerChipProps {
  toolkit::ui::KeyRef key;
  std::string text;
};

class NopayAnswerChip final
    : public toolkit::ui::PropsWidget<NopayAnswerChip, toolkit::ui::StatelessWidget, NopayAnswerChipProps> {
 public:
  static constexpr double kHeight = 24;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
