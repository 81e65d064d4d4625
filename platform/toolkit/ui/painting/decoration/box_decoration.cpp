#include "platform/toolkit/ui/painting/decoration/box_decoration.h"

namespace korvel::toolkit::ui {

bool BoxDecoration::hitTest(Size size, Offset position, TextDirection direction) const {
  const Rect box = Rect::fromOffsetSize({}, size);
  if (shape == BoxShape::circle) {
    const double r = size.shortestSide() / 2;
    return (position - box.center()).distanceSquared() <= r * r;
  }
  if (borderRadius) return borderRadius->resolve(direction).toRRect(box).contains(position);
  return box.contains(position);
}

BoxDecoration BoxDecoration::lerp(const BoxDecoration& a, const BoxDecoration& b, double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  BoxDecoration out;
  if (a.color || b.color) {
    const Color ca = a.color.value_or(b.color->withAlpha(0));
    const Color cb = b.color.value_or(a.color->withAlpha(0));
    out.color = Color::lerp(ca, cb, t);
  }
  out.image = t < 0.5 ? a.image : b.image;
  if (a.border || b.border) {
    const Border none;
    out.border = Border::lerp(a.border.value_or(none), b.border.value_or(none), t);
  }
  if (a.borderRadius || b.borderRadius) {
    out.borderRadius = BorderRadiusGeometry::lerp(a.borderRadius.value_or(BorderRadiusGeometry()),
                                                  b.borderRadius.value_or(BorderRadiusGeometry()), t);
  }
  out.boxShadow = BoxShadow::lerpList(a.boxShadow, b.boxShadow, t);
  out.gradient = lerpGradient(a.gradient, b.gradient, t);
  out.shape = t < 0.5 ? a.shape : b.shape;
  return out;
}

}  // namespace korvel::toolkit::ui
