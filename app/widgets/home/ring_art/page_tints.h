#pragma once

// The page-wide tints of two status designs, behind all the page's content; neither takes
// pointer input and each change of phase animates over 500 ms.
//   VpnStatusWash: the whole page in a radial wash of the phase colour, centred across and
//     0.38 of the half-height above the middle, reaching 0.95 of the shorter side.
//   VpnTopLight: a band 380 high from the top edge in a vertical fade of the phase colour.
//
//   VpnStatusWash::create({.phase = phase})

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PageTintProps {
  toolkit::ui::KeyRef key;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
};

class VpnStatusWash final : public toolkit::ui::PropsWidget<VpnStatusWash, toolkit::ui::StatelessWidget, PageTintProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

class VpnTopLight final : public toolkit::ui::PropsWidget<VpnTopLight, toolkit::ui::StatelessWidget, PageTintProps> {
 public:
  static constexpr double kHeight = 380;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
