#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"

#include "platform/toolkit/ui/rendering/layout/single_child/render_constrained_box.h"

namespace korvel::toolkit::ui {

RenderObjectPtr ConstrainedBox::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderConstrainedBox>(props.constraints);
}

void ConstrainedBox::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderConstrainedBox&>(renderObject).setAdditionalConstraints(props.constraints);
}

}  // namespace korvel::toolkit::ui
