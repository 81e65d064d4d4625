#include "platform/toolkit/ui/rendering/layout/single_child/render_rotated_box.h"

#include <cmath>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

void RenderRotatedBox::setQuarterTurns(int turns) {
  if (turns == _quarterTurns) return;
  _quarterTurns = turns;
  markNeedsLayout();
}

Size RenderRotatedBox::computeDryLayout(const BoxConstraints& constraints) const {
  if (child() == nullptr) return constraints.smallest();
  const Size s = child()->getDryLayout(isVertical() ? constraints.flipped() : constraints);
  return isVertical() ? s.flipped() : s;
}

void RenderRotatedBox::performLayout() {
  if (child() == nullptr) {
    setSize(constraints().smallest());
    return;
  }
  child()->layout(isVertical() ? constraints().flipped() : constraints(), /*parentUsesSize=*/true);
  setSize(isVertical() ? child()->size().flipped() : child()->size());
}

double RenderRotatedBox::computeMinIntrinsicWidth(double height) const {
  if (child() == nullptr) return 0;
  return isVertical() ? child()->getMinIntrinsicHeight(height) : child()->getMinIntrinsicWidth(height);
}
double RenderRotatedBox::computeMaxIntrinsicWidth(double height) const {
  if (child() == nullptr) return 0;
  return isVertical() ? child()->getMaxIntrinsicHeight(height) : child()->getMaxIntrinsicWidth(height);
}
double RenderRotatedBox::computeMinIntrinsicHeight(double width) const {
  if (child() == nullptr) return 0;
  return isVertical() ? child()->getMinIntrinsicWidth(width) : child()->getMinIntrinsicHeight(width);
}
double RenderRotatedBox::computeMaxIntrinsicHeight(double width) const {
  if (child() == nullptr) return 0;
  return isVertical() ? child()->getMaxIntrinsicWidth(width) : child()->getMaxIntrinsicHeight(width);
}

Transform RenderRotatedBox::paintTransform() const {
  if (child() == nullptr) return {};
  const Size c = child()->size();
  const int turns = (_quarterTurns % 4 + 4) % 4;
  // Rotate the child about its centre and put that centre on the box's centre.
  return Transform::translation(size().width / 2, size().height / 2) * Transform::rotation(turns * M_PI / 2) *
         Transform::translation(-c.width / 2, -c.height / 2);
}

void RenderRotatedBox::paint(PaintingContext& context, Offset offset) {
  if (child() == nullptr) return;
  context.pushTransform(offset, paintTransform(), [this](PaintingContext& c, Offset o) { c.paintChild(*child(), o); });
}

void RenderRotatedBox::applyPaintTransform(const RenderObject& child, Transform& transform) const {
  (void)child;
  transform = transform * paintTransform();
}

bool RenderRotatedBox::hitTestChildren(BoxHitTestResult& result, Offset position) {
  RenderBox* c = child();
  if (c == nullptr) return false;
  return result.addWithPaintTransform(paintTransform(), position,
                                      [c](BoxHitTestResult& r, Offset local) { return c->hitTest(r, local); });
}

}  // namespace korvel::toolkit::ui
