#pragma once

// PrimaryAppBar: the home screen's top bar, the full width by 56 inside the safe area,
// transparent and without shadow, 16 from each side: at the start (after 8) the assistant's
// trigger, at the end the actions in their order. A tap on the bar that no control takes
// runs onTap (the home screen collapses its sheet then).
//
// The home screen's controls are composed in pages/home/view/home_top_bar.h:
//
//   PrimaryAppBar::create({.leading = homeAssistantTrigger(), .actions = homeTopBarActions(),
//                          .onTap = collapse})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PrimaryAppBarProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr leading;
  toolkit::ui::WidgetList actions;
  std::function<void()> onTap;
};

class PrimaryAppBar final
    : public toolkit::ui::PropsWidget<PrimaryAppBar, toolkit::ui::StatelessWidget, PrimaryAppBarProps> {
 public:
  static constexpr double kHeight = 56;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
