#include "platform/toolkit/ui/rendering/effects/render_transform.h"

#include <cmath>
#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

namespace {
bool invertible(const Transform& t) { return std::abs(t.determinant()) > 1e-12; }
}  // namespace

RenderTransform::RenderTransform(TransformSettings settings) : _settings(std::move(settings)) {}

void RenderTransform::setSettings(const TransformSettings& settings) {
  if (settings == _settings) return;
  _settings = settings;
  markNeedsPaint();
}

void RenderTransform::setTransform(const Transform& transform) {
  TransformSettings s = _settings;
  s.transform = transform;
  setSettings(s);
}

void RenderTransform::setAlignment(std::optional<AlignmentGeometry> alignment) {
  TransformSettings s = _settings;
  s.alignment = alignment;
  setSettings(s);
}

Transform RenderTransform::effectiveTransform() const {
  Offset pivot = _settings.origin.value_or(Offset());
  if (_settings.alignment) pivot = pivot + _settings.alignment->resolve(_settings.textDirection).alongSize(size());
  if (pivot == Offset()) return _settings.transform;
  return Transform::translation(pivot) * _settings.transform * Transform::translation(-pivot.dx, -pivot.dy);
}

bool RenderTransform::hitTest(BoxHitTestResult& result, Offset position) {
  // The box's own area is where the child is drawn, so the size test applies after the
  // transform, in the child's coordinates (hitTestChildren does that).
  if (!_settings.transformHitTests) return RenderProxyBox::hitTest(result, position);
  if (!hitTestChildren(result, position)) return false;
  result.add(*this);
  return true;
}

bool RenderTransform::hitTestChildren(BoxHitTestResult& result, Offset position) {
  RenderBox* c = child();
  if (c == nullptr) return false;
  if (!_settings.transformHitTests) return RenderProxyBox::hitTestChildren(result, position);
  return result.addWithPaintTransform(effectiveTransform(), position,
                                      [c](BoxHitTestResult& r, Offset local) { return c->hitTest(r, local); });
}

void RenderTransform::paint(PaintingContext& context, Offset offset) {
  if (child() == nullptr) return;
  const Transform t = effectiveTransform();
  if (!invertible(t)) return;
  if (t.isIdentity()) {
    context.paintChild(*child(), offset);
    return;
  }
  context.pushTransform(offset, t, [this](PaintingContext& c, Offset o) { c.paintChild(*child(), o); });
}

void RenderTransform::applyPaintTransform(const RenderObject& child, Transform& transform) const {
  (void)child;
  transform = transform * effectiveTransform();
}

bool RenderTransform::paintsChild(const RenderObject& child) const {
  (void)child;
  return invertible(effectiveTransform());
}

std::string RenderTransform::debugDescribeProperties() const {
  std::ostringstream out;
  out << "transform: " << _settings.transform;
  return out.str();
}

}  // namespace korvel::toolkit::ui
