#include "platform/toolkit/ui/rendering/animation/render_transition_translation.h"

#include <sstream>

#include "platform/toolkit/ui/rendering/box/box_hit_test.h"
#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

void RenderFractionalTranslation::setTranslation(Offset translation) {
  if (translation == _translation) return;
  _translation = translation;
  markNeedsPaint();
}

Offset RenderFractionalTranslation::pixels() const {
  if (!hasSize()) return Offset(0, 0);
  return Offset(_translation.dx * size().width, _translation.dy * size().height);
}

void RenderFractionalTranslation::paint(PaintingContext& context, Offset offset) {
  RenderProxyBox::paint(context, offset + pixels());
}

bool RenderFractionalTranslation::hitTestChildren(BoxHitTestResult& result, Offset position) {
  return result.addWithPaintOffset(pixels(), position, [this](BoxHitTestResult& r, Offset p) {
    return RenderProxyBox::hitTestChildren(r, p);
  });
}

void RenderFractionalTranslation::applyPaintTransform(const RenderObject& child, Transform& transform) const {
  RenderProxyBox::applyPaintTransform(child, transform);
  transform = transform * Transform::translation(pixels());
}

std::string RenderFractionalTranslation::debugDescribeProperties() const {
  std::ostringstream out;
  out << RenderProxyBox::debugDescribeProperties() << " translation=" << _translation;
  return out.str();
}

}  // namespace korvel::toolkit::ui
