#pragma once

// The three button styles of the test drive's sheets, by role:
//   NopayPrimaryButton  the sheet's main action: full width, filled accent blue, white bold
//                       label; while `busy` a small white spinner instead of the label, and
//                       no reaction (disabled colour: the accent at 60 %);
//   NopayOutlineButton  a second action of equal weight: full width, accent outline;
//   NopayQuietButton    dismissal or a minor action: a centred text button, muted blue.
// A button without an action does not react.
//
//   NopayPrimaryButton::create({.key = k, .label = npTr(t, "ok"), .onPressed = close})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onPressed;
  // Only the primary button shows it.
  bool busy = false;
};

class NopayPrimaryButton final
    : public toolkit::ui::PropsWidget<NopayPrimaryButton, toolkit::ui::StatelessWidget, NopayButtonProps> {
 public:
  static constexpr double kHeight = 50;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class NopayOutlineButton final
    : public toolkit::ui::PropsWidget<NopayOutlineButton, toolkit::ui::StatelessWidget, NopayButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class NopayQuietButton final
    : public toolkit::ui::PropsWidget<NopayQuietButton, toolkit::ui::StatelessWidget, NopayButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
