#pragma once

// ProtocolBadge: a protocol's square mark: rounded corners (0.3 × size), the kind's two-colour
// diagonal gradient and its letters in bold ("D", "WG", ...; 0.42 × size, 0.34 × size for
// four letters or more).
//
//   ProtocolBadge::create({.kind = ProtocolKind::wireguard, .size = 40})

#include <string_view>
#include <utility>

#include "app/services/port_plans/model/protocol_kind.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The kind's letters and its gradient (from, to).
std::string_view protocolBadgeLetters(ProtocolKind kind);
std::pair<toolkit::ui::Color, toolkit::ui::Color> protocolBadgeGradient(ProtocolKind kind);

struct ProtocolBadgeProps {
  toolkit::ui::KeyRef key;
  ProtocolKind kind = ProtocolKind::draxo;
  double size = 40;
};

class ProtocolBadge final
    : public toolkit::ui::PropsWidget<ProtocolBadge, toolkit::ui::StatelessWidget, ProtocolBadgeProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
