#pragma once

// VpnArcStatus: the status of design arc, drawn over the whole ring box and letting touches
// through: the phase's text set letter by letter along the top of the ring (flat above it
// in Arabic and Urdu) and, while a start or stop is under way, a dot that runs round the
// ring once every 2.2 s (at the loop's still frame when the platform asks for reduced
// motion).
//
//   VpnArcStatus::create({.phase = phase, .size = ringDiameter, .country = "Germany"})
//
// The ring art's ArcPainter draws each frame of it; ArtLoop runs the dot.

#include <chrono>
#include <optional>
#include <string>

#include "app/models/connect_label.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct VpnArcStatusProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  // The ring's diameter.
  double size = 300;
  std::optional<std::string> country;
};

class VpnArcStatus final
    : public toolkit::ui::PropsWidget<VpnArcStatus, toolkit::ui::StatelessWidget, VpnArcStatusProps> {
 public:
  static constexpr auto kLoop = std::chrono::milliseconds(2200);
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  // On: "vpn_status_protected" and, with a country, " · " and it; off:
  // "vpn_status_not_protected"; busy: the busy text. Upper case unless Arabic or Urdu.
  static std::string textOf(const VpnArcStatusProps& props, const toolkit::l10n::Localizations& texts);
};

}  // namespace korvel::app
