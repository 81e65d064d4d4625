#include "platform/toolkit/ui/rendering/effects/render_clip.h"

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

namespace {

// Paints the proxy's child through `push` unless clipping is off.
template <class Push>
void paintClipped(RenderProxyBox& box, Clip clip, PaintingContext& context, Offset offset, Push push) {
  if (box.child() == nullptr) return;
  auto painter = [&box](PaintingContext& c, Offset o) { c.paintChild(*box.child(), o); };
  if (clip == Clip::none) {
    painter(context, offset);
  } else {
    push(painter);
  }
}

}  // namespace

void RenderClipRect::paint(PaintingContext& context, Offset offset) {
  paintClipped(*this, clipBehavior(), context, offset,
               [&](const PaintingContext::Painter& p) { context.pushClipRect(offset, clip(), p, clipBehavior()); });
}

void RenderClipRRect::setBorderRadius(const BorderRadiusGeometry& radius) {
  if (radius == _borderRadius) return;
  _borderRadius = radius;
  markNeedsClip();
}

void RenderClipRRect::setTextDirection(TextDirection direction) {
  if (direction == _textDirection) return;
  _textDirection = direction;
  markNeedsClip();
}

RRect RenderClipRRect::defaultClip() const {
  return _borderRadius.resolve(_textDirection).toRRect(Rect::fromOffsetSize({}, size()));
}

bool RenderClipRRect::shapeContains(const RRect& shape, Offset position) const {
  return Path::fromRRect(shape).contains(position);
}

void RenderClipRRect::paint(PaintingContext& context, Offset offset) {
  paintClipped(*this, clipBehavior(), context, offset,
               [&](const PaintingContext::Painter& p) { context.pushClipRRect(offset, clip(), p, clipBehavior()); });
}

bool RenderClipOval::shapeContains(const Rect& shape, Offset position) const {
  const Offset c = shape.center();
  const double rx = shape.width() / 2;
  const double ry = shape.height() / 2;
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (position.dx - c.dx) / rx;
  const double dy = (position.dy - c.dy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

void RenderClipOval::paint(PaintingContext& context, Offset offset) {
  paintClipped(*this, clipBehavior(), context, offset, [&](const PaintingContext::Painter& p) {
    context.pushClipPath(offset, Path::fromOval(clip()), p, clipBehavior());
  });
}

void RenderClipPath::paint(PaintingContext& context, Offset offset) {
  paintClipped(*this, clipBehavior(), context, offset,
               [&](const PaintingContext::Painter& p) { context.pushClipPath(offset, clip(), p, clipBehavior()); });
}

}  // namespace korvel::toolkit::ui
