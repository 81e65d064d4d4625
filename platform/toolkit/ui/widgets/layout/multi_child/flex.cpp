#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

FlexSettings flexSettingsFor(BuildContext& context, Axis direction, const LinearFlexProps& props) {
  FlexSettings s;
  s.direction = direction;
  s.mainAxisAlignment = props.mainAxisAlignment;
  s.mainAxisSize = props.mainAxisSize;
  s.crossAxisAlignment = props.crossAxisAlignment;
  s.textDirection = props.textDirection ? *props.textDirection : Directionality::of(context);
  s.verticalDirection = props.verticalDirection;
  s.textBaseline = props.textBaseline;
  s.clipBehavior = props.clipBehavior;
  return s;
}

LinearFlexProps Flex::linear() const {
  return LinearFlexProps{props.key,
                         props.mainAxisAlignment,
                         props.mainAxisSize,
                         props.crossAxisAlignment,
                         props.textDirection,
                         props.verticalDirection,
                         props.textBaseline,
                         props.clipBehavior,
                         {}};
}

RenderObjectPtr Flex::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderFlex>(flexSettingsFor(context, props.direction, linear()));
}

void Flex::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  static_cast<RenderFlex&>(renderObject).setSettings(flexSettingsFor(context, props.direction, linear()));
}

}  // namespace korvel::toolkit::ui
