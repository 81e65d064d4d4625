#pragma once

// NopayProtocolPill: the protocol pill below the ring while the test drive holds the tunnel.
// It is the home page's own pill fixed to the one protocol the test drive runs: the title
// "vpn_protocol" and the product name over the Draxo badge. Its menu opens with that single
// entry, and picking it changes nothing. While dimmed (the tunnel comes up, goes down or
// moves) it is muted, does not open and takes no taps.
//
//   NopayProtocolPill::create({.dimmed = moving, .onTap = recordTap})

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayProtocolPillProps {
  toolkit::ui::KeyRef key;
  // The same as dimmed: the tunnel is moving.
  bool busy = false;
  bool dimmed = false;
  // A press on the pill while it is not dimmed.
  std::function<void()> onTap;
};

class NopayProtocolPill final
    : public toolkit::ui::PropsWidget<NopayProtocolPill, toolkit::ui::StatelessWidget, NopayProtocolPillProps> {
 public:
  static constexpr const char* kKey = "nopay-protocol-pill";

  // The pill's widest: the title and the product name with the pill's paddings and arrow,
  // at least 284, at most the screen width less 32.
  static double width(toolkit::ui::BuildContext& context);

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
