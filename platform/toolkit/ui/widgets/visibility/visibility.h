#pragma once

// Visibility: shows its child or hides it.
//   Visibility::create({.visible = hasNotice, .child = notice})
//     hidden: the replacement (an empty box by default) stands in; the child's subtree and
//     its states go away.
//   Visibility::create({.visible = open, .maintainState = true, .child = sheet})
//     hidden: the child stays built and laid out, offstage (not painted, no hits, no room)
//     with its tickers muted (TickerMode off), so its states survive; shown again, it is
//     the same subtree.

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct VisibilityProps {
  KeyRef key;
  bool visible = true;
  // Shown while hidden without maintainState; null: an empty box.
  WidgetPtr replacement;
  bool maintainState = false;
  WidgetPtr child;
};

class Visibility final : public PropsWidget<Visibility, StatelessWidget, VisibilityProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
