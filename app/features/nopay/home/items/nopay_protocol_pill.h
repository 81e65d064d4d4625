#pragma once

// NopayProtocolPill: the protocol pill below the ring while the test drive holds the tunnel:
// the test drive's protocol, with a small spinner while the tunnel comes up, goes down or
// moves to another place.

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayProtocolPillProps {
  toolkit::ui::KeyRef key;
  bool busy = false;
  std::function<void()> onTap;
};

class NopayProtocolPill final
    : public toolkit::ui::PropsWidget<NopayProtocolPill, toolkit::ui::StatelessWidget, NopayProtocolPillProps> {
 public:
  static constexpr const char* kKey = "nopay-protocol-pill";
  static constexpr const char* kBusyKey = "nopay-protocol-pill-busy";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
