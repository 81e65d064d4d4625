#include "platform/toolkit/ui/widgets/visibility/offstage.h"

#include "platform/toolkit/ui/rendering/visibility/render_offstage.h"

namespace korvel::toolkit::ui {

RenderObjectPtr Offstage::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderOffstage>(props.offstage);
}

void Offstage::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderOffstage&>(renderObject).setOffstage(props.offstage);
}

}  // namespace korvel::toolkit::ui
