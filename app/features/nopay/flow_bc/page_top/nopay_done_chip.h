#pragma once

// NopayDoneChip: one thing the test drive has shown to work, as a small pill: a faint green
// fill inside a green outline, the text in bold green on one line.
//
//   NopayDoneChip::create({.text = npCheckName(texts, NopayCheckCategory::video, "")})

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayDoneChipProps {
  toolkit::ui::KeyRef key;
  std::string text;
};

class NopayDoneChip final
    : public toolkit::ui::PropsWidget<NopayDoneChip, toolkit::ui::StatelessWidget, NopayDoneChipProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
