#include "platform/toolkit/ui/widgets/listener_ignore_pointer.h"

namespace korvel::toolkit::ui {

bool RenderIgnorePointer::hitTest(BoxHitTestResult& result, Offset position) {
  return !_ignoring && RenderProxyBox::hitTest(result, position);
}

std::string RenderIgnorePointer::debugDescribeProperties() const {
  return _ignoring ? "ignoring: true" : "ignoring: false";
}

bool RenderAbsorbPointer::hitTest(BoxHitTestResult& result, Offset position) {
  // Absorbing: a hit for the parent (so nothing behind is tested), yet nothing inside is
  // added to the path.
  if (_absorbing) return hasSize() && size().contains(position);
  return RenderProxyBox::hitTest(result, position);
}

std::string RenderAbsorbPointer::debugDescribeProperties() const {
  return _absorbing ? "absorbing: true" : "absorbing: false";
}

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
