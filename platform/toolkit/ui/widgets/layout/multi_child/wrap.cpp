#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

WrapSettings Wrap::settings(BuildContext& context) const {
  WrapSettings s;
  s.direction = props.direction;
  s.alignment = props.alignment;
  s.spacing = props.spacing;
  s.runAlignment = props.runAlignment;
  s.runSpacing = props.runSpacing;
  s.crossAxisAlignment = props.crossAxisAlignment;
  s.textDirection = props.textDirection ? *props.textDirection : Directionality::of(context);
  s.verticalDirection = props.verticalDirection;
  s.clipBehavior = props.clipBehavior;
  return s;
}

RenderObjectPtr Wrap::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderWrap>(settings(context));
}

void Wrap::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  static_cast<RenderWrap&>(renderObject).setSettings(settings(context));
}

}  // namespace korvel::toolkit::ui
