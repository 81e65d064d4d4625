#include "platform/toolkit/ui/painting/images/paint_image.h"

#include "platform/toolkit/ui/painting/canvas.h"

#include <QPainter>

namespace korvel::toolkit::ui {

void paintImage(Canvas& canvas, const Rect& rect, const QImage& image, const ImagePaintOptions& options) {
  if (image.isNull() || rect.isEmpty() || options.opacity <= 0) return;
  const double scale = options.scale > 0 ? options.scale : 1.0;
  const Size natural(image.width() / scale, image.height() / scale);
  const FittedSizes fitted = applyBoxFit(options.fit.value_or(BoxFit::scaleDown), natural, rect.size());
  if (fitted.source.isEmpty() || fitted.destination.isEmpty()) return;
  // The part of the image that shows (in image pixels) and where it lands.
  const Rect sourceLogical = options.alignment.inscribe(fitted.source, Rect::fromOffsetSize({}, natural));
  const Rect source = Rect::fromLTRB(sourceLogical.left * scale, sourceLogical.top * scale, sourceLogical.right * scale,
                                     sourceLogical.bottom * scale);
  const Rect destination = options.alignment.inscribe(fitted.destination, rect);

  Paint paint;
  paint.color = Color(0xFF000000).withOpacity(options.opacity);
  paint.colorFilter = options.colorFilter;
  paint.filterQuality = options.filterQuality;

  canvas.save();
  if (options.clip) canvas.clipRRect(*options.clip);
  // Content larger than the box (cover, none, fitWidth) is cropped to it.
  if (!rect.containsRect(destination)) canvas.clipRect(rect);
  if (options.rotation != 0 || options.flipHorizontally) {
    const Offset c = rect.center();
    canvas.translate(c.dx, c.dy);
    if (options.rotation != 0) canvas.rotate(options.rotation);
    if (options.flipHorizontally) canvas.scale(-1, 1);
    canvas.translate(-c.dx, -c.dy);
  }
  canvas.drawImageRect(image, source, destination, paint);
  canvas.restore();
}

QImage tintedImage(const QImage& image, Color color) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), color.toQColor());
  p.end();
  return out;
}

}  // namespace korvel::toolkit::ui
