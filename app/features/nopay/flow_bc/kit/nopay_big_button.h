#pragma once

// NopayBigButton: the full-width call to action of the flow B/C pages: the accent gradient
// with a soft shadow, the label centred and bold on at most two lines. Without onTap it looks
// the same and does nothing.
//
//   NopayBigButton::create({.label = npBcTr(texts, "start"), .onTap = start, .height = 56, .radius = 16})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayBigButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onTap;
  double height = 56;
  double radius = 16;
};

class NopayBigButton final
    : public toolkit::ui::PropsWidget<NopayBigButton, toolkit::ui::StatelessWidget, NopayBigButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
