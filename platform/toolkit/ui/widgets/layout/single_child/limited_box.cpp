#include "platform/toolkit/ui/widgets/layout/single_child/limited_box.h"

#include "platform/toolkit/ui/rendering/layout/single_child/render_limited_box.h"

namespace korvel::toolkit::ui {

RenderObjectPtr LimitedBox::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderLimitedBox>(props.maxWidth, props.maxHeight);
}

void LimitedBox::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  auto& r = static_cast<RenderLimitedBox&>(renderObject);
  r.setMaxWidth(props.maxWidth);
  r.setMaxHeight(props.maxHeight);
}

}  // namespace korvel::toolkit::ui
