#pragma once

// What some status designs draw behind the ring image, centred in the ring box of side
// `size`; none takes pointer input.
//   VpnRingGlow: a green glow disc with a green shadow while on, nothing otherwise (the change
//     animates over 400 ms).
//   VpnHaloRings: the halo design's rings (HaloPainter) on a loop of 4.2 s while on and 2.6 s
//     otherwise, standing still while off; the loop keeps the period of its first build.
//   VpnInnerDisc: a disc in the phase colour (the change animates over 500 ms).
//
//   VpnRingGlow::create({.phase = phase, .size = side})

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct RingBackdropProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  double size = 0;
};

class VpnRingGlow final : public toolkit::ui::PropsWidget<VpnRingGlow, toolkit::ui::StatelessWidget, RingBackdropProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class VpnHaloRings final
    : public toolkit::ui::PropsWidget<VpnHaloRings, toolkit::ui::StatelessWidget, RingBackdropProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class VpnInnerDisc final
    : public toolkit::ui::PropsWidget<VpnInnerDisc, toolkit::ui::StatelessWidget, RingBackdropProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
