#pragma once

// VpnArcStatus: the status of design arc, drawn over the whole ring box and letting touches
// through: the phase's text set letter by letter along the top of the ring (flat above it
// in Arabic and Urdu) and, while a start or stop is under way, a dot that runs round the
// ring once every 2.2 s (still when the platform asks for reduced motion).
//
//   VpnArcStatus::create({.phase = phase, .size = ringDiameter, .country = "Germany"})
//
// ArcStatusPainter draws one frame of it; its inputs are ArcStatusPaint.

#include <chrono>
#include <optional>
#include <string>

#include "app/features/nopay/connect_label/connect_label_phase.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct VpnArcStatusProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  // The ring's diameter.
  double size = 300;
  std::optional<std::string> country;
};

class VpnArcStatus final
    : public toolkit::ui::PropsWidget<VpnArcStatus, toolkit::ui::StatefulWidget, VpnArcStatusProps> {
 public:
  static constexpr auto kLoop = std::chrono::milliseconds(2200);
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
  // On: "vpn_status_protected" and, with a country, " · " and it; off:
  // "vpn_status_not_protected"; busy: the busy text. Upper case unless Arabic or Urdu.
  static std::string textOf(const VpnArcStatusProps& props, const toolkit::l10n::Localizations& texts);
};

struct ArcStatusPaint {
  std::string text;
  toolkit::ui::Color colour;
  // The dot's track and the base of the text.
  double radius = 0;
  // The dot's position as a fraction of a turn from twelve o'clock; none: no dot.
  std::optional<double> progress;
  // The text stands flat above the ring instead of along it.
  bool flat = false;
  // The ring box's side divided by 300.
  double scale = 1;
  bool operator==(const ArcStatusPaint&) const = default;
};

class ArcStatusPainter final : public toolkit::ui::CustomPainter {
 public:
  explicit ArcStatusPainter(ArcStatusPaint paint) : _paint(std::move(paint)) {}
  void paint(toolkit::ui::Canvas& canvas, toolkit::ui::Size size) const override;
  bool shouldRepaint(const toolkit::ui::CustomPainter& oldDelegate) const override;
  const ArcStatusPaint& values() const { return _paint; }

 private:
  ArcStatusPaint _paint;
};

}  // namespace korvel::app
