#include "platform/toolkit/ui/rendering/effects/render_colored_box.h"

#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

void RenderColoredBox::setColor(Color color) {
  if (color == _color) return;
  _color = color;
  markNeedsPaint();
}

void RenderColoredBox::paint(PaintingContext& context, Offset offset) {
  if (!size().isEmpty() && !_color.isTransparent()) {
    context.canvas().drawRect(Rect::fromOffsetSize(offset, size()), Paint::fill(_color));
  }
  RenderProxyBox::paint(context, offset);
}

bool RenderColoredBox::hitTestSelf(Offset position) {
  (void)position;
  return true;
}

std::string RenderColoredBox::debugDescribeProperties() const {
  std::ostringstream out;
  out << "color: " << _color;
  return out.str();
}

}  // namespace korvel::toolkit::ui
