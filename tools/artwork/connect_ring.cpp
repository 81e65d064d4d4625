#include "tools/artwork/connect_ring.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "tools/artwork/artwork_palette.h"

namespace korvel::artwork {
namespace {

QColor onGreen() { return QColor(0x3D, 0xDC, 0x84); }

QPen roundPen(const QColor& colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A clear image with an antialiased painter on it.
struct Canvas {
  explicit Canvas(QImage& image) : side(image.width()), painter(&image) {
    image.fill(Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing, true);
  }
  double side;
  QPainter painter;
  QPointF centre() const { return {side / 2, side / 2}; }
  QRectF circle(double radius) const { return {side / 2 - radius, side / 2 - radius, radius * 2, radius * 2}; }
};

// The power mark: an open circle with a bar through its gap.
void drawPower(QPainter& p, double s, const QColor& colour) {
  const double line = s * 0.1;
  const double radius = s * 0.34;
  p.setPen(roundPen(colour, line));
  p.setBrush(Qt::NoBrush);
  const QRectF box(s / 2 - radius, s / 2 - radius + s * 0.04, radius * 2, radius * 2);
  // Qt angles are in 1/16 degree, counter-clockwise from three o'clock; the gap is at the top.
  p.drawArc(box, 90 * 16 + 40 * 16, 360 * 16 - 80 * 16);
  p.drawLine(QPointF(s / 2, s * 0.1), QPointF(s / 2, s * 0.46));
}

}  // namespace

void drawConnectFace(QImage& image) {
  Canvas c(image);
  const double s = c.side;
  QRadialGradient face(QPointF(s * 0.5, s * 0.4), s * 0.5);
  face.setColorAt(0.0, QColor(0x1E, 0x33, 0x5E));
  face.setColorAt(0.7, QColor(0x12, 0x1F, 0x3C));
  face.setColorAt(1.0, QColor(0x0D, 0x17, 0x2D));
  c.painter.setPen(Qt::NoPen);
  c.painter.setBrush(face);
  c.painter.drawEllipse(c.circle(s * 0.44));
  // A faint lit edge at the top of the face.
  QConicalGradient edge(c.centre(), 90);
  edge.setColorAt(0.0, withAlpha(white(), 0.22));
  edge.setColorAt(0.25, withAlpha(white(), 0.04));
  edge.setColorAt(0.75, withAlpha(white(), 0.04));
  edge.setColorAt(1.0, withAlpha(white(), 0.22));
  c.painter.setPen(QPen(QBrush(edge), s * 0.008));
  c.painter.setBrush(Qt::NoBrush);
  c.painter.drawEllipse(c.circle(s * 0.44));
}

void drawIdleBorder(QImage& image) {
  Canvas c(image);
  const double s = c.side;
  c.painter.setPen(QPen(withAlpha(white(), 0.85), s * 0.014));
  c.painter.setBrush(Qt::NoBrush);
  c.painter.drawEllipse(c.circle(s * 0.47));
  c.painter.setPen(QPen(withAlpha(white(), 0.3), s * 0.006));
  c.painter.drawEllipse(c.circle(s * 0.445));
  const int ticks = 60;
  for (int i = 0; i < ticks; ++i) {
    const double angle = 2 * std::numbers::pi * i / ticks;
    const double inner = i % 5 == 0 ? s * 0.485 : s * 0.49;
    const double outer = s * 0.5 - s * 0.004;
    const QPointF a(s / 2 + inner * std::cos(angle), s / 2 + inner * std::sin(angle));
    const QPointF b(s / 2 + outer * std::cos(angle), s / 2 + outer * std::sin(angle));
    c.painter.setPen(roundPen(withAlpha(white(), i % 5 == 0 ? 0.7 : 0.35), s * 0.006));
    c.painter.drawLine(a, b);
  }
}

void drawBusyBorder(QImage& image) {
  Canvas c(image);
  const double s = c.side;
  c.painter.setPen(QPen(withAlpha(accentLight(), 0.25), s * 0.014));
  c.painter.setBrush(Qt::NoBrush);
  c.painter.drawEllipse(c.circle(s * 0.47));
  // The arc: bright at its head, fading over three quarters of the ring.
  QConicalGradient sweep(c.centre(), 90);
  sweep.setColorAt(0.0, withAlpha(accentLight(), 1.0));
  sweep.setColorAt(0.75, withAlpha(accent(), 0.0));
  sweep.setColorAt(1.0, withAlpha(accent(), 0.0));
  c.painter.setPen(QPen(QBrush(sweep), s * 0.03, Qt::SolidLine, Qt::FlatCap));
  c.painter.drawEllipse(c.circle(s * 0.47));
  // The head's dot at twelve o'clock.
  c.painter.setPen(Qt::NoPen);
  c.painter.setBrush(white());
  c.painter.drawEllipse(QRectF(s / 2 - s * 0.022, s * 0.03 - s * 0.022, s * 0.044, s * 0.044));
}

void drawOnBorder(QImage& image) {
  Canvas c(image);
  const double s = c.side;
  QRadialGradient glow(c.centre(), s * 0.5);
  glow.setColorAt(0.86, withAlpha(onGreen(), 0.0));
  glow.setColorAt(0.94, withAlpha(onGreen(), 0.35));
  glow.setColorAt(1.0, withAlpha(onGreen(), 0.0));
  c.painter.setPen(Qt::NoPen);
  c.painter.setBrush(glow);
  c.painter.drawEllipse(c.circle(s * 0.5));
  c.painter.setPen(QPen(onGreen(), s * 0.022));
  c.painter.setBrush(Qt::NoBrush);
  c.painter.drawEllipse(c.circle(s * 0.47));
  c.painter.setPen(QPen(withAlpha(onGreen(), 0.4), s * 0.006));
  c.painter.drawEllipse(c.circle(s * 0.445));
}

void drawPowerOff(QImage& image) {
  Canvas c(image);
  drawPower(c.painter, c.side, white());
}

void drawPowerOn(QImage& image) {
  Canvas c(image);
  const double s = c.side;
  QRadialGradient glow(c.centre(), s * 0.5);
  glow.setColorAt(0.0, withAlpha(onGreen(), 0.35));
  glow.setColorAt(1.0, withAlpha(onGreen(), 0.0));
  c.painter.setPen(Qt::NoPen);
  c.painter.setBrush(glow);
  c.painter.drawEllipse(c.circle(s * 0.5));
  drawPower(c.painter, s, onGreen());
}

void drawSettingsGear(QImage& image) {
  Canvas c(image);
  const double s = c.side;
  const int teeth = 8;
  QPainterPath gear;
  const double outer = s * 0.46;
  const double inner = s * 0.36;
  for (int i = 0; i < teeth * 4; ++i) {
    const double angle = 2 * std::numbers::pi * i / (teeth * 4) - std::numbers::pi / 2;
    const double r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
    const QPointF point(s / 2 + r * std::cos(angle), s / 2 + r * std::sin(angle));
    if (i == 0) gear.moveTo(point);
    else gear.lineTo(point);
  }
  gear.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c.circle(s * 0.15));
  c.painter.setPen(roundPen(white(), s * 0.04));
  c.painter.setBrush(white());
  c.painter.drawPath(gear.subtracted(hole));
}

}  // namespace korvel::artwork
