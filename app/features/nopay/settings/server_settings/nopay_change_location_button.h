#pragma once

// The server settings page's change-location button: full width, a globe icon, the label and
// a chevron pointing into the reading direction. While not enabled it is half transparent
// and does nothing. Element key "nopay-change-location".
//
//   detail::NopayChangeLocationButton::create({.enabled = canSwitch, .onPressed = open})

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct NopayChangeLocationButtonProps {
  toolkit::ui::KeyRef key;
  bool enabled = false;
  std::function<void()> onPressed;
};

class NopayChangeLocationButton final
    : public toolkit::ui::PropsWidget<NopayChangeLocationButton, toolkit::ui::StatelessWidget,
                                      NopayChangeLocationButtonProps> {
 public:
  static constexpr const char* kKey = "nopay-change-location";
  static constexpr double kRadius = 14;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
