#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

#include "platform/toolkit/ui/rendering/layout/single_child/render_padding.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

RenderObjectPtr Padding::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderPadding>(props.padding, Directionality::of(context));
}

void Padding::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& r = static_cast<RenderPadding&>(renderObject);
  r.setPadding(props.padding);
  r.setTextDirection(Directionality::of(context));
}

}  // namespace korvel::toolkit::ui
