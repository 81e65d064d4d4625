#pragma once

// PortLine: a small icon followed by one line of text (wrapping when long).
//
//   PortLine::create({.icon = AppIcons::sync, .text = texts.tr("ports_review_reconnect")})

#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortLineProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string text;
};

class PortLine final : public toolkit::ui::PropsWidget<PortLine, toolkit::ui::StatelessWidget, PortLineProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
