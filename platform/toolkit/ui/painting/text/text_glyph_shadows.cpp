#include "platform/toolkit/ui/painting/text/text_glyph_shadows.h"

#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace korvel::toolkit::ui {
namespace {

void drawGlyphs(QPainter& painter, const QList<QGlyphRun>& glyphs, QPointF at, const QColor& color) {
  painter.setPen(color);
  for (const QGlyphRun& run : glyphs) painter.drawGlyphRun(at, run);
}

}  // namespace

void paintGlyphShadow(QPainter& painter, const QList<QGlyphRun>& glyphs, const TextShadow& shadow, Offset origin) {
  if (glyphs.isEmpty() || shadow.color.isTransparent()) return;
  painter.save();
  const QPointF at = (origin + shadow.offset).toQPointF();
  const double sigma = shadow.blurSigma();
  if (sigma <= 0) {
    drawGlyphs(painter, glyphs, at, shadow.color.toQColor());
    painter.restore();
    return;
  }
  // The blur happens in device pixels: render the glyphs into an image at the painter's
  // scale, blur it, and draw it back untransformed.
  QRectF bounds;
  for (const QGlyphRun& run : glyphs) bounds |= run.boundingRect();
  const QTransform device = painter.deviceTransform();
  const double scale = std::sqrt(std::abs(device.determinant()));
  const int extent = blurExtent(sigma * scale);
  const QRect area = device.mapRect(bounds.translated(at)).toAlignedRect().adjusted(-extent, -extent, extent, extent);
  if (area.isEmpty()) {
    painter.restore();
    return;
  }
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHints(painter.renderHints());
    p.setTransform(device * QTransform::fromTranslate(-area.left(), -area.top()));
    drawGlyphs(p, glyphs, at, shadow.color.toQColor());
  }
  gaussianBlur(image, sigma * scale, sigma * scale, BlurEdge::transparent);
  // Undo the world transform and the device-pixel ratio alike, so one image pixel is one
  // device pixel.
  const QTransform devicePixelRatio = painter.worldTransform().inverted() * device;
  painter.setWorldTransform(devicePixelRatio.inverted());
  painter.drawImage(area.topLeft(), image);
  painter.restore();
}

}  // namespace korvel::toolkit::ui
