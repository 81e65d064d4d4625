#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

bool Directionality::updateShouldNotify(const InheritedWidget& oldWidget) const {
  return static_cast<const Directionality&>(oldWidget).props.textDirection != props.textDirection;
}

std::optional<TextDirection> Directionality::maybeOf(BuildContext& context) {
  const Directionality* widget = context.dependOnInheritedWidgetOfExactType<Directionality>();
  if (widget == nullptr) return std::nullopt;
  return widget->props.textDirection;
}

TextDirection Directionality::of(BuildContext& context) { return maybeOf(context).value_or(TextDirection::ltr); }

}  // namespace korvel::toolkit::ui
