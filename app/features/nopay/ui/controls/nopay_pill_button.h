#pragma once

// NopayPillButton: the test drive's main button — a pill (corner radius 20) filled with the
// app's blue left-to-right gradient, at least 160 wide and 40 high, its label centred in
// bold white. It takes the focus at once when `autofocus` is set (the trial card in TV mode)
// and shows a 2-pixel white border while the keyboard focus is on it. Key "nopay-pill".
//
//   NopayPillButton::create({.label = npTr(texts, "start"), .onTap = start})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayPillButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onTap;
  bool autofocus = false;
};

class NopayPillButton final
    : public toolkit::ui::PropsWidget<NopayPillButton, toolkit::ui::StatelessWidget, NopayPillButtonProps> {
 public:
  static constexpr const char* kKey = "nopay-pill";
  static constexpr double kRadius = 20;
  static constexpr double kMinWidth = 160;
  static constexpr double kMinHeight = 40;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
