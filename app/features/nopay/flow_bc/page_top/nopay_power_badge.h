#pragma once

// NopayPowerBadge: the round emblem at the head of the test drive's full-screen pages: 94 by
// 94, a blue radial glow inside a thin ring, the icon in white at 40 in the middle.
//
//   NopayPowerBadge::create({.icon = NopayPageLook::pause})   // flow C's gate
//   NopayPowerBadge::create({.icon = NopayPageLook::power})   // the ended pages

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayPowerBadgeProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
};

class NopayPowerBadge final
    : public toolkit::ui::PropsWidget<NopayPowerBadge, toolkit::ui::StatelessWidget, NopayPowerBadgeProps> {
 public:
  static constexpr double kSize = 94;
  static constexpr double kIconSize = 40;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
