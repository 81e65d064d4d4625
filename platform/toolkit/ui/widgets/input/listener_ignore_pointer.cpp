#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"

namespace korvel::toolkit::ui {

RenderObjectPtr IgnorePointer::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderIgnorePointer>(props.ignoring);
}

void IgnorePointer::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderIgnorePointer&>(renderObject).setIgnoring(props.ignoring);
}

RenderObjectPtr AbsorbPointer::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderAbsorbPointer>(props.absorbing);
}

void AbsorbPointer::updateRenderObject(BuildContext&, RenderObject& renderObject) const {
  static_cast<RenderAbsorbPointer&>(renderObject).setAbsorbing(props.absorbing);
}

}  // namespace korvel::toolkit::ui
