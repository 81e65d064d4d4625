#include "platform/toolkit/ui/widgets/scroll/viewport.h"

namespace korvel::toolkit::ui {

RenderObjectPtr SingleChildViewport::createRenderObject(BuildContext& context) const {
  (void)context;
  return std::make_shared<RenderSingleChildViewport>(props.axisDirection,
                                                     props.offset ? props.offset : ViewportOffset::fixed(0),
                                                     props.clipBehavior);
}

void SingleChildViewport::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  (void)context;
  auto& viewport = static_cast<RenderSingleChildViewport&>(renderObject);
  viewport.setAxisDirection(props.axisDirection);
  if (props.offset) viewport.setOffset(props.offset);
  viewport.setClipBehavior(props.clipBehavior);
}

}  // namespace korvel::toolkit::ui
