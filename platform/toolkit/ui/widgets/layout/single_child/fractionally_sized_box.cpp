#include "platform/toolkit/ui/widgets/layout/single_child/fractionally_sized_box.h"

#include "platform/toolkit/ui/rendering/layout/single_child/render_fractionally_sized_box.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

RenderObjectPtr FractionallySizedBox::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderFractionallySizedOverflowBox>(props.widthFactor, props.heightFactor, props.alignment,
                                                              Directionality::of(context));
}

void FractionallySizedBox::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& r = static_cast<RenderFractionallySizedOverflowBox&>(renderObject);
  r.setWidthFactor(props.widthFactor);
  r.setHeightFactor(props.heightFactor);
  r.setAlignment(props.alignment);
  r.setTextDirection(Directionality::of(context));
}

}  // namespace korvel::toolkit::ui
