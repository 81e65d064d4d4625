#pragma once

// TickerMode: whether tickers (animations) below it may run. Subtrees that are kept but not
// shown (an offstage Visibility that maintains state, a route under another) turn it off;
// ticker providers of states read it and mute their tickers, and visibility checks treat a
// disabled subtree as not shown.
//
//   TickerMode::create({.enabled = false, .child = hiddenPage});
//   bool animate = TickerMode::of(context);          // true without any above

#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct TickerModeProps {
  KeyRef key;
  bool enabled = true;
  WidgetPtr child;
};

class TickerMode final : public PropsWidget<TickerMode, StatelessWidget, TickerModeProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;

  // False when this or any enclosing TickerMode is disabled.
  static bool of(BuildContext& context);
};

namespace detail {
// The combined switch (this TickerMode's and every enclosing one's) that of() reads.
struct EffectiveTickerModeProps {
  KeyRef key;
  bool enabled = true;
  WidgetPtr child;
};
class EffectiveTickerMode final
    : public PropsWidget<EffectiveTickerMode, InheritedWidget, EffectiveTickerModeProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override;
};
}  // namespace detail

}  // namespace korvel::toolkit::ui
