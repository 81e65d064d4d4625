#pragma once

// The subscription buttons of the purchase screens, each full width inside the TV focus ring.
// StoreSubscriptionButton: the filled primary button, at least 64 high, its label centred on
// at most two lines with an ellipsis. StoreSubscriptionSecondaryButton: the outlined button,
// at least 56 high, label centred. Without onPressed a button is disabled; the primary one is
// then drawn at half opacity.
//
//   StoreSubscriptionButton::create({.key = key("web-pay"), .label = tr("pay"), .onPressed = pay});
//   StoreSubscriptionSecondaryButton::create({.key = key("store-restore"), .label = tr("restore")});

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct StoreSubscriptionButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onPressed;
};

class StoreSubscriptionButton final
    : public toolkit::ui::PropsWidget<StoreSubscriptionButton, toolkit::ui::StatelessWidget, StoreSubscriptionButtonProps> {
 public:
  static constexpr double kMinHeight = 64;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class StoreSubscriptionSecondaryButton final
    : public toolkit::ui::PropsWidget<StoreSubscriptionSecondaryButton, toolkit::ui::StatelessWidget,
                                      StoreSubscriptionButtonProps> {
 public:
  static constexpr double kMinHeight = 56;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
