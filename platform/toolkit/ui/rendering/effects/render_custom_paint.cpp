#include "platform/toolkit/ui/rendering/effects/render_custom_paint.h"

#include <typeinfo>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

RenderCustomPaint::RenderCustomPaint(CustomPainterRef painter, CustomPainterRef foregroundPainter, Size preferredSize)
    : _preferredSize(preferredSize) {
  _back.painter = std::move(painter);
  _front.painter = std::move(foregroundPainter);
}

RenderCustomPaint::~RenderCustomPaint() {
  unlisten(_back);
  unlisten(_front);
}

void RenderCustomPaint::listen(Slot& slot) {
  if (slot.listening || !slot.painter || !slot.painter->repaint()) return;
  // Removed in unlisten before this object goes (detach or destruction).
  slot.listener = slot.painter->repaint()->addListener([this] { markNeedsPaint(); });
  slot.listening = true;
}

void RenderCustomPaint::unlisten(Slot& slot) {
  if (!slot.listening) return;
  slot.painter->repaint()->removeListener(slot.listener);
  slot.listening = false;
}

void RenderCustomPaint::replace(Slot& slot, CustomPainterRef painter) {
  if (painter == slot.painter) return;
  CustomPainterRef old = slot.painter;
  const bool wasBoundary = isRepaintBoundary();
  const bool wasListening = slot.listening;
  unlisten(slot);
  slot.painter = std::move(painter);
  if (wasListening || attached()) listen(slot);
  bool repaint = true;
  if (old && slot.painter && typeid(*old) == typeid(*slot.painter)) repaint = slot.painter->shouldRepaint(*old);
  if (wasBoundary != isRepaintBoundary()) {
    // Its pixels now belong to another layer: both repaint.
    if (parent() != nullptr) parent()->markNeedsPaint();
    repaint = true;
  }
  if (repaint && !isRepaintBoundary() && _streak.changed()) setIsRepaintBoundary(true);
  if (repaint) markNeedsPaint();
}

bool RenderCustomPaint::isRepaintBoundary() const {
  return RenderProxyBox::isRepaintBoundary() || (_back.painter && _back.painter->repaint()) ||
         (_front.painter && _front.painter->repaint());
}

void RenderCustomPaint::setPainter(CustomPainterRef painter) { replace(_back, std::move(painter)); }
void RenderCustomPaint::setForegroundPainter(CustomPainterRef painter) { replace(_front, std::move(painter)); }

void RenderCustomPaint::setPreferredSize(Size size) {
  if (size == _preferredSize) return;
  _preferredSize = size;
  markNeedsLayout();
}

void RenderCustomPaint::attach(PipelineOwner& owner) {
  RenderProxyBox::attach(owner);
  listen(_back);
  listen(_front);
}

void RenderCustomPaint::detach() {
  unlisten(_back);
  unlisten(_front);
  RenderProxyBox::detach();
}

Size RenderCustomPaint::computeDryLayout(const BoxConstraints& constraints) const {
  if (child() != nullptr) return child()->getDryLayout(constraints);
  return constraints.constrain(_preferredSize);
}

void RenderCustomPaint::performLayout() {
  if (child() != nullptr) {
    RenderProxyBox::performLayout();
  } else {
    setSize(constraints().constrain(_preferredSize));
  }
}

void RenderCustomPaint::paintWith(const CustomPainter& painter, PaintingContext& context, Offset offset) {
  Canvas& canvas = context.canvas();
  const int count = canvas.getSaveCount();
  canvas.save();
  canvas.translate(offset.dx, offset.dy);
  painter.paint(canvas, size());
  // A painter that left saves open must not disturb what comes after it.
  canvas.restoreToCount(count);
}

void RenderCustomPaint::paint(PaintingContext& context, Offset offset) {
  _streak.painted();
  if (_back.painter) paintWith(*_back.painter, context, offset);
  RenderProxyBox::paint(context, offset);
  if (_front.painter) paintWith(*_front.painter, context, offset);
}

bool RenderCustomPaint::hitTestChildren(BoxHitTestResult& result, Offset position) {
  if (_front.painter && _front.painter->hitTest(position).value_or(false)) return true;
  return RenderProxyBox::hitTestChildren(result, position);
}

bool RenderCustomPaint::hitTestSelf(Offset position) {
  return _back.painter && _back.painter->hitTest(position).value_or(true);
}

}  // namespace korvel::toolkit::ui
