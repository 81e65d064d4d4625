#include "platform/toolkit/ui/rendering/effects/render_decorated_box.h"

#include <algorithm>
#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

RenderDecoratedBox::RenderDecoratedBox(BoxDecoration decoration, DecorationPosition position,
                                       TextDirection textDirection)
    : _decoration(std::move(decoration)), _position(position), _textDirection(textDirection) {}

RenderDecoratedBox::~RenderDecoratedBox() = default;

void RenderDecoratedBox::setDecoration(BoxDecoration decoration) {
  if (decoration == _decoration) return;
  _decoration = std::move(decoration);
  // A new painter: the old one's image stream (if any) is let go.
  _painter.reset();
  markNeedsPaint();
}

void RenderDecoratedBox::setPosition(DecorationPosition position) {
  if (position == _position) return;
  _position = position;
  markNeedsPaint();
}

void RenderDecoratedBox::setTextDirection(TextDirection direction) {
  if (direction == _textDirection) return;
  _textDirection = direction;
  markNeedsPaint();
}

void RenderDecoratedBox::setImageConfiguration(const ImageConfiguration* images) {
  if (images == _images) return;
  _images = images;
  if (_decoration.hasImage()) markNeedsPaint();
}

BoxDecorationPainter& RenderDecoratedBox::painter() {
  if (!_painter) {
    // The painter outlives no render object: it is dropped with this box (detach or
    // destruction), so the callback never sees a dead `this`.
    _painter = std::make_unique<BoxDecorationPainter>(_decoration, [this] { markNeedsPaint(); });
  }
  return *_painter;
}

void RenderDecoratedBox::detach() {
  _painter.reset();
  RenderProxyBox::detach();
}

void RenderDecoratedBox::paint(PaintingContext& context, Offset offset) {
  const Rect rect = Rect::fromOffsetSize(offset, size());
  if (_position == DecorationPosition::background) {
    painter().paint(context.canvas(), rect, _textDirection, _images);
  }
  RenderProxyBox::paint(context, offset);
  if (_position == DecorationPosition::foreground) {
    painter().paint(context.canvas(), rect, _textDirection, _images);
  }
}

Rect RenderDecoratedBox::paintBounds() const {
  // Shadows reach beyond the box by their offset, blur and spread.
  Rect bounds = Rect::fromOffsetSize({}, size());
  for (const BoxShadow& shadow : _decoration.boxShadow) {
    const double reach = shadow.blurRadius + std::max(0.0, shadow.spreadRadius);
    bounds = bounds.expandToInclude(Rect::fromOffsetSize({}, size()).inflate(reach).shift(shadow.offset));
  }
  return bounds;
}

bool RenderDecoratedBox::hitTestSelf(Offset position) { return _decoration.hitTest(size(), position, _textDirection); }

std::string RenderDecoratedBox::debugDescribeProperties() const {
  std::ostringstream out;
  out << (_position == DecorationPosition::background ? "background" : "foreground");
  if (_decoration.color) out << "; color: " << *_decoration.color;
  return out.str();
}

}  // namespace korvel::toolkit::ui
