#include "platform/toolkit/ui/rendering/pointer/render_ignore_pointer.h"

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

}  // namespace korvel::toolkit::ui
