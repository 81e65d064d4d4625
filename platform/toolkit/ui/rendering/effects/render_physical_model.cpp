#include "platform/toolkit/ui/rendering/effects/render_physical_model.h"

#include <algorithm>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

void RenderPhysicalModel::setSettings(const PhysicalModelSettings& settings) {
  if (settings == _settings) return;
  _settings = settings;
  markNeedsPaint();
}

Path RenderPhysicalModel::shapePath() const {
  const Rect box = Rect::fromOffsetSize({}, size());
  if (_settings.shape == BoxShape::circle) {
    return Path::fromCircle(box.center(), box.shortestSide() / 2);
  }
  return Path::fromRRect(_settings.borderRadius.toRRect(box));
}

void RenderPhysicalModel::paint(PaintingContext& context, Offset offset) {
  Canvas& canvas = context.canvas();
  const Path shape = shapePath().shift(offset);
  if (_settings.elevation > 0 && !_settings.shadowColor.isTransparent()) {
    canvas.drawShadow(shape, _settings.shadowColor, _settings.elevation, !_settings.color.isOpaque());
  }
  canvas.drawPath(shape, Paint::fill(_settings.color));
  if (child() == nullptr) return;
  if (_settings.clipBehavior == Clip::none) {
    RenderProxyBox::paint(context, offset);
    return;
  }
  context.pushClipPath(
      offset, shapePath(), [this](PaintingContext& c, Offset o) { RenderProxyBox::paint(c, o); },
      _settings.clipBehavior);
}

Rect RenderPhysicalModel::paintBounds() const {
  // The shadow drops by elevation/2 and blurs by about three sigmas of elevation/2.
  const double reach = _settings.elevation * 2;
  return Rect::fromOffsetSize({}, size()).inflate(reach).shift({0, _settings.elevation / 2});
}

bool RenderPhysicalModel::hitTest(BoxHitTestResult& result, Offset position) {
  // The surface is its shape: a circle's corners are not part of it.
  if (!shapePath().contains(position)) return false;
  return RenderProxyBox::hitTest(result, position);
}

bool RenderPhysicalModel::hitTestSelf(Offset position) {
  (void)position;
  return true;
}

}  // namespace korvel::toolkit::ui
