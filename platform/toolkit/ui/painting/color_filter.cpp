#include "platform/toolkit/ui/painting/color_filter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvel::toolkit::ui {

ColorFilter ColorFilter::mode(Color color, BlendMode blendMode) {
  ColorFilter f;
  f._kind = Kind::mode;
  f._color = color;
  f._blendMode = blendMode;
  return f;
}

ColorFilter ColorFilter::matrix(const Matrix& m) {
  ColorFilter f;
  f._kind = Kind::matrix;
  f._matrix = m;
  return f;
}

void ColorFilter::apply(QImage& image) const {
  if (image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  if (_kind == Kind::mode) {
    QPainter p(&image);
    p.setCompositionMode(toCompositionMode(_blendMode));
    // Logical coordinates: the painter scales by the image's device-pixel ratio.
    p.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), _color.toQColor());
    p.end();
    return;
  }
  const Matrix& m = _matrix;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb straight = qUnpremultiply(row[x]);
      const double in[4] = {double(qRed(straight)), double(qGreen(straight)), double(qBlue(straight)),
                            double(qAlpha(straight))};
      int out[4];
      for (int r = 0; r < 4; ++r) {
        const double v = in[0] * m[r * 5] + in[1] * m[r * 5 + 1] + in[2] * m[r * 5 + 2] + in[3] * m[r * 5 + 3] +
                         m[r * 5 + 4];
        out[r] = std::clamp(int(std::lround(v)), 0, 255);
      }
      row[x] = qPremultiply(qRgba(out[0], out[1], out[2], out[3]));
    }
  }
}

}  // namespace korvel::toolkit::ui
