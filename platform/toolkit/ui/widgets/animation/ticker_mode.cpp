#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"

namespace korvel::toolkit::ui {

WidgetPtr TickerMode::build(BuildContext& context) const {
  return detail::EffectiveTickerMode::create({.enabled = props.enabled && of(context), .child = props.child});
}

bool TickerMode::of(BuildContext& context) {
  const auto* effective = context.dependOnInheritedWidgetOfExactType<detail::EffectiveTickerMode>();
  return effective == nullptr || effective->props.enabled;
}

bool detail::EffectiveTickerMode::updateShouldNotify(const InheritedWidget& oldWidget) const {
  return static_cast<const EffectiveTickerMode&>(oldWidget).props.enabled != props.enabled;
}

}  // namespace korvel::toolkit::ui
