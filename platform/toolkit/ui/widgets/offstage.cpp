#include "platform/toolkit/ui/widgets/offstage.h"

#include "platform/toolkit/ui/rendering/render_offstage.h"

namespace korvel::toolkit::ui {

RenderObjectPtr Offstage::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderOffstage>(props.offstage);
}

void Offstage::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderOffstage&>(renderObject).setOffstage(props.offstage);
}

}  // namespace korvel::toolkit::ui
