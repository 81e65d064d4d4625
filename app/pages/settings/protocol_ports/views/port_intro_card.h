#pragma once

// PortIntroCard: the ports page's introduction (hub icon, "ports_intro_title",
// "ports_intro_body") with a status line: a tune icon and "ports_n_custom" in the accent tone
// for custom entries, else a check mark and "ports_all_default" in the success tone.
//
//   PortIntroCard::create({.customCount = 2})

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortIntroCardProps {
  toolkit::ui::KeyRef key;
  int customCount = 0;
};

class PortIntroCard final
    : public toolkit::ui::PropsWidget<PortIntroCard, toolkit::ui::StatelessWidget, PortIntroCardProps> {
 public:
  static constexpr const char* kKey = "ports-intro";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
