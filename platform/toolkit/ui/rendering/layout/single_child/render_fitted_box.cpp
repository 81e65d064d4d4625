#include "platform/toolkit/ui/rendering/layout/single_child/render_fitted_box.h"

#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

RenderFittedBox::RenderFittedBox(BoxFit fit, AlignmentGeometry alignment, TextDirection textDirection,
                                 Clip clipBehavior)
    : _fit(fit), _alignment(alignment), _textDirection(textDirection), _clipBehavior(clipBehavior) {}

void RenderFittedBox::setFit(BoxFit fit) {
  if (fit == _fit) return;
  _fit = fit;
  markNeedsLayout();
}

void RenderFittedBox::setAlignment(AlignmentGeometry alignment) {
  if (alignment == _alignment) return;
  _alignment = alignment;
  markNeedsPaint();
}

void RenderFittedBox::setTextDirection(TextDirection direction) {
  if (direction == _textDirection) return;
  _textDirection = direction;
  markNeedsPaint();
}

void RenderFittedBox::setClipBehavior(Clip clip) {
  if (clip == _clipBehavior) return;
  _clipBehavior = clip;
  markNeedsPaint();
}

Size RenderFittedBox::sizeFor(const BoxConstraints& constraints, Size childSize) const {
  if (_fit == BoxFit::scaleDown) {
    // Never larger than the child: a label that fits keeps its size.
    return constraints.constrain(constraints.loosen().constrainSizeAndAttemptToPreserveAspectRatio(childSize));
  }
  return constraints.constrainSizeAndAttemptToPreserveAspectRatio(childSize);
}

Size RenderFittedBox::computeDryLayout(const BoxConstraints& constraints) const {
  if (child() == nullptr) return constraints.smallest();
  return sizeFor(constraints, child()->getDryLayout(BoxConstraints()));
}

void RenderFittedBox::performLayout() {
  if (child() == nullptr) {
    setSize(constraints().smallest());
    return;
  }
  child()->layout(BoxConstraints(), /*parentUsesSize=*/true);
  setSize(sizeFor(constraints(), child()->size()));
}

Transform RenderFittedBox::childTransform() const {
  if (child() == nullptr || child()->size().isEmpty() || size().isEmpty()) return Transform::scaling(0);
  const Size childSize = child()->size();
  const FittedSizes sizes = applyBoxFit(_fit, childSize, size());
  const Alignment alignment = _alignment.resolve(_textDirection);
  const double sx = sizes.destination.width / sizes.source.width;
  const double sy = sizes.destination.height / sizes.source.height;
  // The part of the child that shows, placed in the child, and where it lands in the box.
  const Rect source = alignment.inscribe(sizes.source, Rect::fromOffsetSize({}, childSize));
  const Rect destination = alignment.inscribe(sizes.destination, Rect::fromOffsetSize({}, size()));
  return Transform::translation(destination.left, destination.top) * Transform::scaling(sx, sy) *
         Transform::translation(-source.left, -source.top);
}

bool RenderFittedBox::overflows() const {
  if (child() == nullptr) return false;
  const Rect painted = childTransform().mapRect(Rect::fromOffsetSize({}, child()->size()));
  return !Rect::fromOffsetSize({}, size()).inflate(1e-9).containsRect(painted);
}

void RenderFittedBox::paint(PaintingContext& context, Offset offset) {
  if (child() == nullptr || size().isEmpty() || child()->size().isEmpty()) return;
  auto painter = [this](PaintingContext& c, Offset o) {
    c.pushTransform(o, childTransform(), [this](PaintingContext& cc, Offset oo) { cc.paintChild(*child(), oo); });
  };
  if (_clipBehavior != Clip::none && overflows()) {
    context.pushClipRect(offset, Rect::fromOffsetSize({}, size()), painter, _clipBehavior);
  } else {
    painter(context, offset);
  }
}

void RenderFittedBox::applyPaintTransform(const RenderObject& child, Transform& transform) const {
  (void)child;
  transform = transform * childTransform();
}

bool RenderFittedBox::paintsChild(const RenderObject& child) const {
  (void)child;
  return !size().isEmpty() && this->child() != nullptr && !this->child()->size().isEmpty();
}

bool RenderFittedBox::hitTestChildren(BoxHitTestResult& result, Offset position) {
  RenderBox* c = child();
  if (c == nullptr || !paintsChild(*c)) return false;
  return result.addWithPaintTransform(childTransform(), position,
                                      [c](BoxHitTestResult& r, Offset local) { return c->hitTest(r, local); });
}

std::string RenderFittedBox::debugDescribeProperties() const {
  std::ostringstream out;
  out << "fit: " << int(_fit);
  return out.str();
}

}  // namespace korvel::toolkit::ui
