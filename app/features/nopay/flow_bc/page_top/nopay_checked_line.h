#pragma once

// NopayCheckedLine: one line of an ended page's summary card: a green check mark and the text
// in bold white, wrapping under itself; consecutive lines keep a small gap.
//
//   NopayCheckedLine::create({.text = exit.label()})

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayCheckedLineProps {
  toolkit::ui::KeyRef key;
  std::string text;
};

class NopayCheckedLine final
    : public toolkit::ui::PropsWidget<NopayCheckedLine, toolkit::ui::StatelessWidget, NopayCheckedLineProps> {
 public:
  // Below each line.
  static constexpr double kGap = 8;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
