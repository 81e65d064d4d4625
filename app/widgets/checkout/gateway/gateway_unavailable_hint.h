#pragma once

// The gateway-unavailable hint (key "gateway-unavailable-hint"): a centred text button under
// the web checkout that names the failed method ("checkout_gateway_hint") and, after " · ",
// offers the other ways as an underlined link ("checkout_gateway_hint_more"); a tap opens the
// gateway-unavailable sheet again.
//
//   GatewayUnavailableHint::create({.method = tr("method_card"), .onTap = reopenSheet})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct GatewayUnavailableHintProps {
  toolkit::ui::KeyRef key;
  // The failed method's label.
  std::string method;
  std::function<void()> onTap;
};

class GatewayUnavailableHint final
    : public toolkit::ui::PropsWidget<GatewayUnavailableHint, toolkit::ui::StatelessWidget, GatewayUnavailableHintProps> {
 public:
  static constexpr const char* kKey = "gateway-unavailable-hint";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
