#include "platform/toolkit/ui/widgets/input/gesture_semantics.h"

namespace korvel::toolkit::ui {

std::string RenderGestureSemantics::debugDescribeProperties() const {
  std::string out;
  if (_tap) out += "tap";
  if (_longPress) out += out.empty() ? "long press" : ", long press";
  return out;
}

RenderObjectPtr GestureSemantics::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderGestureSemantics>(props.tap, props.longPress);
}

void GestureSemantics::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderGestureSemantics&>(renderObject).setGestures(props.tap, props.longPress);
}

}  // namespace korvel::toolkit::ui
