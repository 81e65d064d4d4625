#include "tools/artwork/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "tools/artwork/artwork_palette.h"

namespace korvel::artwork {
namespace {

QPen roundPen(const QColor& colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

void drawFilledCheck(QImage& image) {
  image.fill(Qt::transparent);
  const double s = image.width();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QRadialGradient disc(QPointF(s * 0.38, s * 0.32), s * 0.7);
  disc.setColorAt(0.0, accentLight());
  disc.setColorAt(1.0, accent());
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
  p.setPen(roundPen(white(), s * 0.11));
  p.setBrush(Qt::NoBrush);
  QPainterPath check;
  check.moveTo(s * 0.29, s * 0.52);
  check.lineTo(s * 0.44, s * 0.66);
  check.lineTo(s * 0.72, s * 0.37);
  p.drawPath(check);
}

void drawOpenTick(QImage& image) {
  image.fill(Qt::transparent);
  const double s = image.width();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const double line = s * 0.08;
  p.setPen(QPen(muted(), line));
  p.setBrush(withAlpha(white(), 0.04));
  p.drawEllipse(QRectF(s * 0.06 + line / 2, s * 0.06 + line / 2, s * 0.88 - line, s * 0.88 - line));
}

void drawRefresh(QImage& image) {
  image.fill(Qt::transparent);
  const double s = image.width();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const double line = s * 0.11;
  const double radius = s * 0.32;
  const QPointF centre(s / 2, s / 2);
  const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  // Qt counts angles in degrees anticlockwise from three o'clock (in sixteenths); the arc
  // runs clockwise from kStart and leaves a gap at the upper right, where the head points.
  constexpr double kStart = 10;
  constexpr double kSpan = 290;
  p.setPen(roundPen(white(), line));
  p.setBrush(Qt::NoBrush);
  p.drawArc(ring, static_cast<int>(kStart * 16), static_cast<int>(-kSpan * 16));

  // The arrowhead at the arc's end, pointing along its clockwise turn.
  const double endAngle = (kStart - kSpan + 360) * std::numbers::pi / 180.0;
  const QPointF end(centre.x() + radius * std::cos(endAngle), centre.y() - radius * std::sin(endAngle));
  const QPointF along(std::sin(endAngle), std::cos(endAngle));     // clockwise on the screen
  const QPointF outward(std::cos(endAngle), -std::sin(endAngle));  // away from the centre
  const double head = s * 0.2;
  QPainterPath arrow;
  arrow.moveTo(end + along * head);
  arrow.lineTo(end + outward * head * 0.7);
  arrow.lineTo(end - outward * head * 0.7);
  arrow.closeSubpath();
  p.setPen(roundPen(white(), line * 0.35));
  p.setBrush(white());
  p.drawPath(arrow);
}

void drawShare(QImage& image) {
  image.fill(Qt::transparent);
  const double s = image.width();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  const double line = s * 0.09;
  p.setPen(roundPen(white(), line));
  p.setBrush(Qt::NoBrush);
  // The tray: open at the top, round lower corners.
  QPainterPath tray;
  tray.moveTo(s * 0.30, s * 0.42);
  tray.lineTo(s * 0.20, s * 0.42);
  tray.lineTo(s * 0.20, s * 0.78);
  tray.quadTo(s * 0.20, s * 0.86, s * 0.28, s * 0.86);
  tray.lineTo(s * 0.72, s * 0.86);
  tray.quadTo(s * 0.80, s * 0.86, s * 0.80, s * 0.78);
  tray.lineTo(s * 0.80, s * 0.42);
  tray.lineTo(s * 0.70, s * 0.42);
  p.drawPath(tray);
  // The arrow rising out of it.
  p.drawLine(QPointF(s * 0.5, s * 0.64), QPointF(s * 0.5, s * 0.14));
  QPainterPath head;
  head.moveTo(s * 0.34, s * 0.29);
  head.lineTo(s * 0.5, s * 0.13);
  head.lineTo(s * 0.66, s * 0.29);
  p.drawPath(head);
}

}  // namespace korvel::artwork
