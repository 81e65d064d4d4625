#include "platform/toolkit/ui/widgets/ambient/media_query.h"

namespace korvel::toolkit::ui {

bool MediaQuery::updateShouldNotify(const InheritedWidget& oldWidget) const {
  return !(static_cast<const MediaQuery&>(oldWidget).props.data == props.data);
}

const MediaQueryData* MediaQuery::maybeOf(BuildContext& context) {
  const MediaQuery* widget = context.dependOnInheritedWidgetOfExactType<MediaQuery>();
  return widget != nullptr ? &widget->props.data : nullptr;
}

const MediaQueryData& MediaQuery::of(BuildContext& context) {
  static const MediaQueryData fallback;
  const MediaQueryData* data = maybeOf(context);
  return data != nullptr ? *data : fallback;
}

WidgetPtr MediaQuery::removePadding(BuildContext& context, MediaQueryData::SideFlags sides, WidgetPtr child) {
  return create({.data = of(context).removePadding(sides), .child = std::move(child)});
}

WidgetPtr MediaQuery::removeViewInsets(BuildContext& context, MediaQueryData::SideFlags sides, WidgetPtr child) {
  return create({.data = of(context).removeViewInsets(sides), .child = std::move(child)});
}

}  // namespace korvel::toolkit::ui
