#pragma once

// CheckoutRefreshButton (key "checkout-recovery-refresh"): the checkout recovery's refresh, a
// full-width gradient button 56 high in the TV focus ring. Busy: a small white spinner;
// otherwise "checkout_recovery_refresh" upper-cased on one line, scaled down to fit. Without
// an action and not busy it is drawn at 55% opacity and does nothing.
//
//   CheckoutRefreshButton::create({.busy = loading, .onPressed = loading ? nullptr : read});

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct CheckoutRefreshButtonProps {
  toolkit::ui::KeyRef key;
  bool busy = false;
  std::function<void()> onPressed;
};

class CheckoutRefreshButton final
    : public toolkit::ui::PropsWidget<CheckoutRefreshButton, toolkit::ui::StatelessWidget, CheckoutRefreshButtonProps> {
 public:
  static constexpr const char* kKey = "checkout-recovery-refresh";
  static constexpr double kHeight = 56;
  static constexpr double kDimmed = 0.55;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
