/*
 * Builds outlines as thin calls onto one QPainterPath, which holds the shape and its fill rule.
 * The from... factories start from a default Path, so they wind non-zero, and hand over to the
 * matching add method. Every arc passes through qtDegrees, which turns our clockwise radians into
 * Qt's counter-clockwise degrees. The add and move methods change the path in place, while shift
 * and transform return a new one.
 */
#include "platform/toolkit/ui/painting/path.h"

#include <numbers>

namespace korvel::toolkit::ui {
namespace {

// Qt measures arc angles in degrees counter-clockwise on screen; ours are radians clockwise.
double qtDegrees(double radians) { return -radians * 180.0 / std::numbers::pi; }

}  // namespace

Path Path::fromRect(const Rect& r) {
  Path p;
  p.addRect(r);
  return p;
}

Path Path::fromRRect(const RRect& r) {
  Path p;
  p.addRRect(r);
  return p;
}

Path Path::fromOval(const Rect& r) {
  Path p;
  p.addOval(r);
  return p;
}

void Path::moveTo(double x, double y) { _path.moveTo(x, y); }

// On an empty path Qt's current position is (0, 0), so the first relative step counts from the
// origin.
void Path::relativeMoveTo(double dx, double dy) {
  const QPointF c = _path.currentPosition();
  _path.moveTo(c.x() + dx, c.y() + dy);
}

void Path::lineTo(double x, double y) { _path.lineTo(x, y); }

void Path::relativeLineTo(double dx, double dy) {
  const QPointF c = _path.currentPosition();
  _path.lineTo(c.x() + dx, c.y() + dy);
}

void Path::quadraticBezierTo(double x1, double y1, double x2, double y2) { _path.quadTo(x1, y1, x2, y2); }

void Path::cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  _path.cubicTo(x1, y1, x2, y2, x3, y3);
}

void Path::arcTo(const Rect& oval, double startAngle, double sweepAngle, bool forceMoveTo) {
  const QRectF r = oval.toQRectF();
  // An empty path has no point to join from, and Qt would draw a line from the origin to the arc.
  // A start angle of pi/2 becomes -90 degrees, the bottom of the oval.
  if (forceMoveTo || _path.elementCount() == 0) _path.arcMoveTo(r, qtDegrees(startAngle));
  _path.arcTo(r, qtDegrees(startAngle), qtDegrees(sweepAngle));
}

void Path::addArc(const Rect& oval, double startAngle, double sweepAngle) { arcTo(oval, startAngle, sweepAngle, true); }

void Path::addRect(const Rect& r) { _path.addRect(r.toQRectF()); }

void Path::addRRect(const RRect& rr) {
  const RRect s = rr.scaleRadii();
  if (s.isRect()) {
    addRect(s.rect);
    return;
  }
  // Clockwise from the end of the top-left corner, each corner a quarter of its ellipse.
  const Rect& r = s.rect;
  constexpr double half = std::numbers::pi / 2;
  // The start angles below are the top (-half), right (0), bottom (half) and left (2 * half) of
  // each corner's ellipse. With a 40 by 40 rect at the origin and radii of 10, the top-right
  // quarter runs from (30, 0) to (40, 10), just where the next edge begins.
  _path.moveTo(r.left + s.topLeft.x, r.top);
  // A quarter of the corner's ellipse about (cx, cy), from `start` on, clockwise.
  auto corner = [this, half](double cx, double cy, Radius radius, double start) {
    const QRectF box(cx - radius.x, cy - radius.y, radius.x * 2, radius.y * 2);
    _path.arcTo(box, qtDegrees(start), qtDegrees(half));
  };
  _path.lineTo(r.right - s.topRight.x, r.top);
  if (s.topRight.isZero()) _path.lineTo(r.right, r.top);
  else corner(r.right - s.topRight.x, r.top + s.topRight.y, s.topRight, -half);
  _path.lineTo(r.right, r.bottom - s.bottomRight.y);
  if (s.bottomRight.isZero()) _path.lineTo(r.right, r.bottom);
  else corner(r.right - s.bottomRight.x, r.bottom - s.bottomRight.y, s.bottomRight, 0);
  _path.lineTo(r.left + s.bottomLeft.x, r.bottom);
  if (s.bottomLeft.isZero()) _path.lineTo(r.left, r.bottom);
  else corner(r.left + s.bottomLeft.x, r.bottom - s.bottomLeft.y, s.bottomLeft, half);
  _path.lineTo(r.left, r.top + s.topLeft.y);
  if (s.topLeft.isZero()) _path.lineTo(r.left, r.top);
  else corner(r.left + s.topLeft.x, r.top + s.topLeft.y, s.topLeft, 2 * half);
  _path.closeSubpath();
}

void Path::addOval(const Rect& r) { _path.addEllipse(r.toQRectF()); }

void Path::addPolygon(const std::vector<Offset>& points, bool close) {
  // front() needs at least one point, so an empty list adds nothing.
  if (points.empty()) return;
  _path.moveTo(points.front().toQPointF());
  for (std::size_t i = 1; i < points.size(); ++i) _path.lineTo(points[i].toQPointF());
  if (close) _path.closeSubpath();
}

void Path::addPath(const Path& other, Offset offset) { _path.addPath(other._path.translated(offset.dx, offset.dy)); }

void Path::close() { _path.closeSubpath(); }

void Path::reset() {
  // A fresh QPainterPath goes back to Qt's odd-even rule, so the rule is saved first and set
  // again.
  const Qt::FillRule rule = _path.fillRule();
  _path = QPainterPath();
  _path.setFillRule(rule);
}

void Path::setFillType(PathFillType type) {
  _path.setFillRule(type == PathFillType::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
}

PathFillType Path::fillType() const {
  return _path.fillRule() == Qt::OddEvenFill ? PathFillType::evenOdd : PathFillType::nonZero;
}

Path Path::shift(Offset offset) const { return Path(_path.translated(offset.dx, offset.dy)); }

Path Path::transform(const Transform& t) const { return Path(t.toQTransform().map(_path)); }

}  // namespace korvel::toolkit::ui
