#pragma once

// PairEntryPillButton: the paired entry's button, as wide as its parent, with semicircular
// ends and a one-line label cut with an ellipsis. With an action it is filled with the
// accent gradient and runs the action; without one it is disabled: dark, a thin border and
// a greyed label. It carries the TV focus ring.
//
//   PairEntryPillButton::create({.key = k, .label = tr("pe_free_activate"), .onPressed = submit, .height = 52})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct PairEntryPillButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  // Empty: disabled.
  std::function<void()> onPressed;
  double height = 44;
};

class PairEntryPillButton final
    : public toolkit::ui::PropsWidget<PairEntryPillButton, toolkit::ui::StatelessWidget, PairEntryPillButtonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
