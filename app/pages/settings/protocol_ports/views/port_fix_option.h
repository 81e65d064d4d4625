#pragma once

// PortFixOption: one selectable option row (a radio mark, an icon, a title and a body);
// selected: blue mark, tint and border. Takes the remote's focus ring.
//
//   PortFixOption::create({.key = k("fix-swap"), .icon = AppIcons::sync, .title = t, .body = b,
//                          .selected = fix == ConflictFix::swap, .onPressed = chooseSwap})

#include <functional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PortFixOptionProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string title;
  std::string body;
  bool selected = false;
  std::function<void()> onPressed;
};

class PortFixOption final
    : public toolkit::ui::PropsWidget<PortFixOption, toolkit::ui::StatelessWidget, PortFixOptionProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
