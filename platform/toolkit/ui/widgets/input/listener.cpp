#include "platform/toolkit/ui/widgets/input/listener.h"

namespace korvel::toolkit::ui {

PointerCallbacks Listener::callbacks() const {
  return PointerCallbacks{props.onPointerDown,   props.onPointerMove,  props.onPointerUp,
                          props.onPointerCancel, props.onPointerHover, props.onPointerSignal};
}

RenderObjectPtr Listener::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderPointerListener>(callbacks(), props.behavior);
}

void Listener::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  auto& listener = static_cast<RenderPointerListener&>(renderObject);
  listener.setCallbacks(callbacks());
  listener.setBehavior(props.behavior);
}

}  // namespace korvel::toolkit::ui
