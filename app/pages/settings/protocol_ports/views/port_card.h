#pragma once

// PortCard: a titled card of the port screens: the icon in the accent tone and the title in a
// row that ends with the optional tag, the content below.
//
//   PortCard::create({.icon = AppIcons::hub, .title = t, .content = body, .tag = PortTag::create({...})})

#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortCardProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string title;
  toolkit::ui::WidgetPtr content;
  // Null: no tag.
  toolkit::ui::WidgetPtr tag;
};

class PortCard final : public toolkit::ui::PropsWidget<PortCard, toolkit::ui::StatelessWidget, PortCardProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
