#include "platform/toolkit/ui/foundation/transform.h"

#include <ostream>

namespace korvel::toolkit::ui {

Transform Transform::translation(double dx, double dy) { return Transform(QTransform::fromTranslate(dx, dy)); }

Transform Transform::scaling(double sx, double sy) { return Transform(QTransform::fromScale(sx, sy)); }

Transform Transform::rotation(double radians) {
  // Qt's rotation with a positive angle turns clockwise in y-down coordinates, as we want.
  QTransform q;
  q.rotateRadians(radians);
  return Transform(q);
}

Transform Transform::rotationAbout(double radians, Offset origin) {
  return translation(origin).rotated(radians).translated(-origin.dx, -origin.dy);
}

Transform Transform::affine(double a, double b, double c, double d, double tx, double ty) {
  // QTransform takes (m11, m12, m21, m22, dx, dy) in its row-vector layout: x' = m11*x + m21*y + dx.
  return Transform(QTransform(a, b, c, d, tx, ty));
}

Transform Transform::operator*(const Transform& inner) const {
  // QTransform composes row vectors (p * A * B applies A first), so our a * b is Qt's b * a.
  return Transform(inner._q * _q);
}

std::optional<Transform> Transform::inverted() const {
  bool invertible = false;
  const QTransform inv = _q.inverted(&invertible);
  if (!invertible) return std::nullopt;
  return Transform(inv);
}

Offset Transform::mapPoint(Offset p) const { return Offset::fromQPointF(_q.map(p.toQPointF())); }

Rect Transform::mapRect(const Rect& r) const { return Rect::fromQRectF(_q.mapRect(r.toQRectF())); }

bool Transform::operator==(const Transform& o) const {
  const QTransform& a = _q;
  const QTransform& b = o._q;
  return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() &&
         a.m22() == b.m22() && a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() &&
         a.m33() == b.m33();
}

std::ostream& operator<<(std::ostream& out, const Transform& t) {
  const QTransform& q = t.toQTransform();
  return out << "Transform([" << q.m11() << ", " << q.m21() << ", " << q.m31() << "], [" << q.m12() << ", "
             << q.m22() << ", " << q.m32() << "], [" << q.m13() << ", " << q.m23() << ", " << q.m33() << "])";
}

}  // namespace korvel::toolkit::ui
