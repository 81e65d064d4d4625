#pragma once

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/rrect.h"
#include "platform/toolkit/ui/foundation/transform.h"

#include <QPainterPath>

#include <vector>

namespace korvel::toolkit::ui {

enum class PathFillType { nonZero, evenOdd };

// A shape of lines and curves, over QPainterPath. Angles are radians, clockwise positive from
// the +x axis (screen coordinates, y down), like the canvas's arcs.
class Path {
 public:
  // Non-zero winding by default (QPainterPath's own default is even-odd).
  Path() { _path.setFillRule(Qt::WindingFill); }
  explicit Path(QPainterPath path) : _path(std::move(path)) {}

  static Path fromRect(const Rect& r);
  static Path fromRRect(const RRect& r);
  static Path fromOval(const Rect& r);
  static Path fromCircle(Offset center, double radius) { return fromOval(Rect::fromCircle(center, radius)); }

  void moveTo(double x, double y);
  void relativeMoveTo(double dx, double dy);
  void lineTo(double x, double y);
  void relativeLineTo(double dx, double dy);
  void quadraticBezierTo(double x1, double y1, double x2, double y2);
  void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // Adds the arc of the oval in `oval` from startAngle over sweepAngle (clockwise positive),
  // joined to the current point by a line unless forceMoveTo starts a new contour.
  void arcTo(const Rect& oval, double startAngle, double sweepAngle, bool forceMoveTo);
  // The arc as a contour of its own.
  void addArc(const Rect& oval, double startAngle, double sweepAngle);
  void addRect(const Rect& r);
  void addRRect(const RRect& r);
  void addOval(const Rect& r);
  void addPolygon(const std::vector<Offset>& points, bool close);
  void addPath(const Path& other, Offset offset = {});
  void close();
  // Empties the path, keeping its fill type.
  void reset();

  void setFillType(PathFillType type);
  PathFillType fillType() const;

  bool isEmpty() const { return _path.isEmpty(); }
  bool contains(Offset point) const { return _path.contains(point.toQPointF()); }
  // The bounding box of the points and control points' curves.
  Rect getBounds() const { return Rect::fromQRectF(_path.boundingRect()); }
  Offset currentPoint() const { return Offset::fromQPointF(_path.currentPosition()); }

  Path shift(Offset offset) const;
  Path transform(const Transform& t) const;

  const QPainterPath& toQPainterPath() const { return _path; }

  bool operator==(const Path& other) const { return _path == other._path; }

 private:
  QPainterPath _path;
};

}  // namespace korvel::toolkit::ui
