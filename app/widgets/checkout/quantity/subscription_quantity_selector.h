#pragma once

// SubscriptionQuantitySelector: the plus-minus row with which the user sets how many
// locations or seats to buy. It keeps no value of its own: the caller rebuilds it with the
// new value. Minus is enabled only above the minimum, plus only below the maximum; a
// disabled button is dimmed and does nothing.
//
//   SubscriptionQuantitySelector::create({.key = key("web-one-time-quantity"), .value = n, .minimum = 1,
//                                         .maximum = 20, .onChanged = setQuantity,
//                                         .label = tr("one_time_quantity_label")})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SubscriptionQuantitySelectorProps {
  toolkit::ui::KeyRef key;
  int value = 1;
  int minimum = 1;
  int maximum = 1;
  std::function<void(int)> onChanged;
  // None: the translated "subscription_quantity_label".
  std::optional<std::string> label;
};

class SubscriptionQuantitySelector final
    : public toolkit::ui::PropsWidget<SubscriptionQuantitySelector, toolkit::ui::StatelessWidget,
                                      SubscriptionQuantitySelectorProps> {
 public:
  static constexpr const char* kMinusKey = "quantity-minus";
  static constexpr const char* kPlusKey = "quantity-plus";
  static constexpr const char* kValueKey = "quantity-value";
  static constexpr double kStepSize = 32;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
