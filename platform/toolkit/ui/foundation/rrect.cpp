#include "platform/toolkit/ui/foundation/rrect.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace korvel::toolkit::ui {

bool RRect::isCircle() const {
  const double w = width();
  const double h = height();
  if (w <= 0 || w != h) return false;
  const Radius half = Radius::circular(w / 2);
  return topLeft == half && topRight == half && bottomRight == half && bottomLeft == half;
}

RRect RRect::inflate(double delta) const {
  auto grow = [delta](Radius r) {
    // A square corner stays square: a rounded rect with some square corners keeps them.
    if (r.isZero()) return Radius{};
    return Radius{std::max(0.0, r.x + delta), std::max(0.0, r.y + delta)};
  };
  return {rect.inflate(delta), grow(topLeft), grow(topRight), grow(bottomRight), grow(bottomLeft)};
}

RRect RRect::scaleRadii() const {
  const Radius tl = topLeft.nonNegative();
  const Radius tr = topRight.nonNegative();
  const Radius br = bottomRight.nonNegative();
  const Radius bl = bottomLeft.nonNegative();
  const double w = std::max(0.0, width());
  const double h = std::max(0.0, height());
  double scale = 1.0;
  auto limit = [&scale](double sum, double side) {
    if (sum > side && sum > 0) scale = std::min(scale, side / sum);
  };
  limit(tl.x + tr.x, w);
  limit(bl.x + br.x, w);
  limit(tl.y + bl.y, h);
  limit(tr.y + br.y, h);
  return {rect, tl * scale, tr * scale, br * scale, bl * scale};
}

bool RRect::contains(Offset p) const {
  if (!rect.contains(p)) return false;
  const RRect s = scaleRadii();
  // Find the corner the point is in, if any, and test against that corner's ellipse.
  double cx = 0;
  double cy = 0;
  Radius r;
  if (p.dx < rect.left + s.topLeft.x && p.dy < rect.top + s.topLeft.y) {
    r = s.topLeft;
    cx = rect.left + r.x;
    cy = rect.top + r.y;
  } else if (p.dx > rect.right - s.topRight.x && p.dy < rect.top + s.topRight.y) {
    r = s.topRight;
    cx = rect.right - r.x;
    cy = rect.top + r.y;
  } else if (p.dx > rect.right - s.bottomRight.x && p.dy > rect.bottom - s.bottomRight.y) {
    r = s.bottomRight;
    cx = rect.right - r.x;
    cy = rect.bottom - r.y;
  } else if (p.dx < rect.left + s.bottomLeft.x && p.dy > rect.bottom - s.bottomLeft.y) {
    r = s.bottomLeft;
    cx = rect.left + r.x;
    cy = rect.bottom - r.y;
  } else {
    return true;
  }
  if (r.isZero()) return true;
  const double nx = (p.dx - cx) / r.x;
  const double ny = (p.dy - cy) / r.y;
  return nx * nx + ny * ny <= 1.0;
}

RRect RRect::lerp(const RRect& a, const RRect& b, double t) {
  return {Rect::lerp(a.rect, b.rect, t), Radius::lerp(a.topLeft, b.topLeft, t),
          Radius::lerp(a.topRight, b.topRight, t), Radius::lerp(a.bottomRight, b.bottomRight, t),
          Radius::lerp(a.bottomLeft, b.bottomLeft, t)};
}

std::ostream& operator<<(std::ostream& out, const RRect& r) {
  return out << "RRect(" << r.rect << ", tl " << r.topLeft << ", tr " << r.topRight << ", br "
             << r.bottomRight << ", bl " << r.bottomLeft << ")";
}

}  // namespace korvel::toolkit::ui
