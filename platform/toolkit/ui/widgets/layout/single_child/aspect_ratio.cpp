#include "platform/toolkit/ui/widgets/layout/single_child/aspect_ratio.h"

#include "platform/toolkit/ui/rendering/layout/single_child/render_aspect_ratio.h"

namespace korvel::toolkit::ui {

RenderObjectPtr AspectRatio::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderAspectRatio>(props.aspectRatio);
}

void AspectRatio::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderAspectRatio&>(renderObject).setAspectRatio(props.aspectRatio);
}

}  // namespace korvel::toolkit::ui
