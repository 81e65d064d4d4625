#include "platform/toolkit/ui/rendering/painting_context.h"

#include <algorithm>

#include "platform/toolkit/ui/painting/paint.h"

namespace korvel::toolkit::ui {
namespace {

// Anti-aliased edges reach a little past a layer's paint bounds: a retained layer this
// close to the damage is painted again.
constexpr double kEdgeMargin = 2.0;

}  // namespace

void PaintingContext::addToLayer(const Rect& bounds) {
  if (_layers.empty()) return;
  auto& layer = _layers.back();
  layer = layer ? layer->expandToInclude(bounds) : bounds;
}

void PaintingContext::paintChild(RenderObject& child, Offset offset) {
  const Rect bounds = _canvas.getTransform().mapRect(child.paintBounds().shift(offset));
  if (!child.isRepaintBoundary()) {
    addToLayer(bounds);
    child.paintNow(*this, offset);
    return;
  }
  // Retained: its pixels in the frame are still right where the damage does not reach.
  if (_damage && !child.needsPaint() && child._layerBounds && child._layerPlacement == bounds &&
      !child._layerBounds->inflate(kEdgeMargin).overlaps(*_damage)) {
    addToLayer(*child._layerBounds);
    return;
  }
  _layers.emplace_back(bounds);
  try {
    child.paintNow(*this, offset);
  } catch (...) {
    _layers.pop_back();
    throw;
  }
  child._layerBounds = _layers.back();
  child._layerPlacement = bounds;
  ++child._layerPaintCount;
  _layers.pop_back();
  addToLayer(*child._layerBounds);
}

void PaintingContext::clipAndPaint(Clip clip, const Rect& bounds, const std::function<void()>& applyClip,
                                   const Painter& painter, Offset offset) {
  if (clip == Clip::none) {
    painter(*this, offset);
    return;
  }
  _canvas.save();
  applyClip();
  if (clip == Clip::antiAliasWithSaveLayer) _canvas.saveLayer(bounds, Paint{});
  painter(*this, offset);
  if (clip == Clip::antiAliasWithSaveLayer) _canvas.restore();
  _canvas.restore();
}

void PaintingContext::pushClipRect(Offset offset, const Rect& clipRect, const Painter& painter, Clip clip) {
  const Rect bounds = clipRect.shift(offset);
  clipAndPaint(clip, bounds, [&] { _canvas.clipRect(bounds, clip != Clip::hardEdge); }, painter, offset);
}

void PaintingContext::pushClipRRect(Offset offset, const RRect& clipRRect, const Painter& painter, Clip clip) {
  const RRect shifted = clipRRect.shift(offset);
  clipAndPaint(clip, shifted.rect, [&] { _canvas.clipRRect(shifted, clip != Clip::hardEdge); }, painter, offset);
}

void PaintingContext::pushClipPath(Offset offset, const Path& clipPath, const Painter& painter, Clip clip) {
  const Path shifted = clipPath.shift(offset);
  clipAndPaint(clip, shifted.getBounds(), [&] { _canvas.clipPath(shifted, clip != Clip::hardEdge); }, painter,
               offset);
}

void PaintingContext::pushTransform(Offset offset, const Transform& transform, const Painter& painter) {
  _canvas.save();
  _canvas.transform(Transform::translation(offset) * transform * Transform::translation(-offset));
  painter(*this, offset);
  _canvas.restore();
}

void PaintingContext::pushOpacity(Offset offset, int alpha, const Painter& painter, std::optional<Rect> bounds) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0) return;
  if (alpha == 255) {
    painter(*this, offset);
    return;
  }
  Paint layerPaint;
  layerPaint.color = Color(0xFF000000).withAlpha(alpha);
  std::optional<Rect> layerBounds;
  if (bounds) layerBounds = bounds->shift(offset);
  _canvas.saveLayer(layerBounds, layerPaint);
  painter(*this, offset);
  _canvas.restore();
}

}  // namespace korvel::toolkit::ui
