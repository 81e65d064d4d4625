#include "tools/artwork/mark.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

#include "tools/artwork/artwork_palette.h"

namespace korvel::artwork {
namespace {

// The shield's outline in a unit box 0.75 wide and 1 high: straight shoulders with round
// corners, sides that curve in to a point at the bottom.
QPainterPath shieldPath(const QRectF& r) {
  const double w = r.width();
  const double h = r.height();
  auto at = [&](double x, double y) { return QPointF(r.left() + x * w, r.top() + y * h); };
  QPainterPath path;
  path.moveTo(at(0.5, 0.02));
  path.cubicTo(at(0.66, 0.10), at(0.82, 0.13), at(0.96, 0.14));
  path.cubicTo(at(0.99, 0.14), at(1.0, 0.16), at(1.0, 0.19));
  path.cubicTo(at(1.0, 0.55), at(0.84, 0.80), at(0.5, 0.98));
  path.cubicTo(at(0.16, 0.80), at(0.0, 0.55), at(0.0, 0.19));
  path.cubicTo(at(0.0, 0.16), at(0.01, 0.14), at(0.04, 0.14));
  path.cubicTo(at(0.18, 0.13), at(0.34, 0.10), at(0.5, 0.02));
  path.closeSubpath();
  return path;
}

}  // namespace

void drawMark(QPainter& painter, const QRectF& box) {
  // The largest 3:4 rectangle centred in the box.
  const double height = std::min(box.height(), box.width() / 0.75);
  const double width = height * 0.75;
  const QRectF r(box.center().x() - width / 2, box.center().y() - height / 2, width, height);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);

  const QPainterPath shield = shieldPath(r);
  QLinearGradient fill(r.topLeft(), r.bottomRight());
  fill.setColorAt(0.0, accentLight());
  fill.setColorAt(0.55, accent());
  fill.setColorAt(1.0, deepViolet());
  painter.fillPath(shield, fill);

  // A thin light rim inside the edge gives the shield its depth.
  QPen rim(withAlpha(white(), 0.28), std::max(1.0, width * 0.025));
  rim.setJoinStyle(Qt::RoundJoin);
  painter.strokePath(shieldPath(r.adjusted(width * 0.05, height * 0.04, -width * 0.05, -height * 0.04)), rim);

  // The letter: a stem and two arms meeting at its middle, all with round ends.
  QPen stroke(white(), width * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(stroke);
  auto at = [&](double x, double y) { return QPointF(r.left() + x * width, r.top() + y * height); };
  painter.drawLine(at(0.36, 0.30), at(0.36, 0.68));
  painter.drawLine(at(0.40, 0.50), at(0.66, 0.30));
  painter.drawLine(at(0.46, 0.46), at(0.66, 0.68));

  painter.restore();
}

}  // namespace korvel::artwork
