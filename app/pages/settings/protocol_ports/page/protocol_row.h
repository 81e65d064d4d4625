#pragma once

// ProtocolRow: one protocol on the protocol ports page (key "proto-<kind key>"): its badge and
// name (with a dot while a change of it is pending), a one-line description, its ports as
// pills (custom ones highlighted), for Draxo the fallback ports of this device's pool or the
// port-22-only tag, one status tag (applying, can add an extra port, locked, custom) and a
// chevron, dimmed when the row cannot be opened.
//
//   ProtocolRow::create({.ports = entry, .serviceId = id, .pending = true, .onTap = open})

#include <functional>
#include <string>

#include "app/services/port_plans/model/protocol_ports.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ProtocolRowProps {
  toolkit::ui::KeyRef key;
  ProtocolPorts ports;
  std::string serviceId;
  bool draxoExtraSupported = false;
  bool pending = false;
  bool applying = false;
  // Empty: the row cannot be opened.
  std::function<void()> onTap;
};

class ProtocolRow final : public toolkit::ui::PropsWidget<ProtocolRow, toolkit::ui::StatelessWidget, ProtocolRowProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // Whether the slot at `index` is shown highlighted: custom (no default at its index, or
  // different from it) and not fixed.
  static bool highlighted(const ProtocolPorts& ports, std::size_t index);
};

}  // namespace korvel::app
