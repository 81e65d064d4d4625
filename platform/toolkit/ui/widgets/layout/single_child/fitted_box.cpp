#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

RenderObjectPtr FittedBox::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderFittedBox>(props.fit, props.alignment, Directionality::of(context), props.clipBehavior);
}

void FittedBox::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& r = static_cast<RenderFittedBox&>(renderObject);
  r.setFit(props.fit);
  r.setAlignment(props.alignment);
  r.setTextDirection(Directionality::of(context));
  r.setClipBehavior(props.clipBehavior);
}

}  // namespace korvel::toolkit::ui
