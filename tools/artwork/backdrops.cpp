#include "tools/artwork/backdrops.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QTransform>

#include "tools/artwork/artwork_palette.h"
#include "tools/artwork/mark.h"

namespace korvel::artwork {
namespace {

// A round glow of `colour` at `strength` in the middle, clear at `radius`.
void glow(QPainter& p, QPointF centre, double radius, const QColor& colour, double strength) {
  QRadialGradient g(centre, radius);
  g.setColorAt(0.0, withAlpha(colour, strength));
  g.setColorAt(0.45, withAlpha(colour, strength * 0.45));
  g.setColorAt(1.0, withAlpha(colour, 0.0));
  p.fillRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), g);
}

// A soft sheen sweeping across the page from height y0 at the left to y1 at the right
// (fractions of the height): a band `thickness` high, brightest along its middle and fading
// to nothing at both edges, sheared to its slope.
void sheen(QPainter& p, double w, double h, double y0, double y1, double thickness, double alpha) {
  const double t = thickness * h;
  p.save();
  p.setTransform(QTransform(1, (y1 - y0) * h / w, 0, 1, 0, 0), true);
  QLinearGradient fade(0, y0 * h - t / 2, 0, y0 * h + t / 2);
  fade.setColorAt(0.0, withAlpha(accent(), 0.0));
  fade.setColorAt(0.5, withAlpha(accent(), alpha));
  fade.setColorAt(1.0, withAlpha(accent(), 0.0));
  p.fillRect(QRectF(-0.1 * w, y0 * h - t / 2, 1.2 * w, t), fade);
  p.restore();
}

// The base fill, slightly lighter at the top than at the bottom.
void baseFill(QPainter& p, double w, double h) {
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0.0, pageBase().lighter(118));
  g.setColorAt(0.6, pageBase());
  g.setColorAt(1.0, pageBase().darker(115));
  p.fillRect(QRectF(0, 0, w, h), g);
}

}  // namespace

void drawSplashGlow(QImage& image) {
  image.fill(Qt::transparent);
  const double w = image.width();
  const double h = image.height();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  glow(p, QPointF(w * 0.5, h * 0.38), w * 0.95, accent(), 0.42);
  glow(p, QPointF(w * 0.12, h * 0.92), w * 0.8, deepViolet(), 0.55);
  glow(p, QPointF(w * 0.92, h * 0.05), w * 0.55, accentLight(), 0.18);
}

void drawSimpleBackground(QImage& image) {
  const double w = image.width();
  const double h = image.height();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  baseFill(p, w, h);
  glow(p, QPointF(w * 0.5, -h * 0.05), w * 0.9, accent(), 0.22);
  glow(p, QPointF(w * 1.0, h * 0.75), w * 0.7, deepViolet(), 0.18);
  sheen(p, w, h, 0.30, 0.20, 0.12, 0.07);
  sheen(p, w, h, 0.64, 0.52, 0.20, 0.05);
}

void drawCircleBackground(QImage& image) {
  const double w = image.width();
  const double h = image.height();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  baseFill(p, w, h);
  const QPointF centre(w * 0.5, h * 0.36);
  glow(p, centre, w * 0.62, accent(), 0.30);
  glow(p, QPointF(w * 0.05, h * 0.95), w * 0.7, deepViolet(), 0.20);
  // Rings, each wider and fainter than the one inside it.
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 7; ++i) {
    const double radius = w * (0.2 + 0.14 * i);
    const double alpha = 0.20 - 0.025 * i;
    p.setPen(QPen(withAlpha(accentLight(), alpha), w * 0.0035));
    p.drawEllipse(centre, radius, radius);
  }
}

void drawSplashLogo(QImage& image) {
  image.fill(Qt::transparent);
  const double s = image.width();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  glow(p, QPointF(s / 2, s / 2), s * 0.5, accent(), 0.45);
  p.setPen(QPen(withAlpha(accentLight(), 0.35), s * 0.006));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(s / 2, s / 2), s * 0.40, s * 0.40);
  drawMark(p, QRectF(s * 0.24, s * 0.2, s * 0.52, s * 0.6));
}

void drawLogo(QImage& image) {
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawMark(p, QRectF(0, 0, image.width(), image.height()));
}

}  // namespace korvel::artwork
