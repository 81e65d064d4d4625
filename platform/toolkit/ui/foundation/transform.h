#pragma once

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"

#include <QTransform>

#include <iosfwd>
#include <optional>

namespace korvel::toolkit::ui {

// A 2D projective transform (3x3) over QTransform, in the column-vector convention:
// `a * b` maps a point through b first and then a, and the chaining helpers (translated,
// scaled, rotated) act in the transform's local space, the way canvas calls nest:
//   Transform::translation(10, 0).rotated(angle)   // rotate, then move right by 10
// Rotation angles are radians, clockwise positive on screen (y grows downwards).
class Transform {
 public:
  Transform() = default;  // identity
  explicit Transform(const QTransform& q) : _q(q) {}

  static Transform identity() { return {}; }
  static Transform translation(double dx, double dy);
  static Transform translation(Offset o) { return translation(o.dx, o.dy); }
  static Transform scaling(double sx, double sy);
  static Transform scaling(double s) { return scaling(s, s); }
  static Transform rotation(double radians);
  // Rotation about `origin` instead of (0, 0).
  static Transform rotationAbout(double radians, Offset origin);
  // Row-major affine components: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
  static Transform affine(double a, double b, double c, double d, double tx, double ty);

  Transform operator*(const Transform& inner) const;
  Transform translated(double dx, double dy) const { return *this * translation(dx, dy); }
  Transform scaled(double sx, double sy) const { return *this * scaling(sx, sy); }
  Transform rotated(double radians) const { return *this * rotation(radians); }

  bool isIdentity() const { return _q.isIdentity(); }
  bool isAffine() const { return _q.isAffine(); }
  double determinant() const { return _q.determinant(); }
  // Empty when the transform collapses the plane (determinant 0) and has no inverse.
  std::optional<Transform> inverted() const;

  Offset mapPoint(Offset p) const;
  // The bounding box of the mapped rect (exact for translations and scales).
  Rect mapRect(const Rect& r) const;
  // The translation part (where the origin goes, for affine transforms).
  Offset translationPart() const { return {_q.dx(), _q.dy()}; }

  const QTransform& toQTransform() const { return _q; }

  // Exact comparison of all nine components (QTransform's own comparison is fuzzy).
  bool operator==(const Transform& o) const;

 private:
  QTransform _q;
};

std::ostream& operator<<(std::ostream& out, const Transform& t);

}  // namespace korvel::toolkit::ui
