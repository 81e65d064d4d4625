#include "app/widgets/flags/flag_image.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The largest side a flag is drawn at before it is scaled down to the side asked for.
constexpr int kSupersampledPixels = 2048;
// The side of the square inside the round frame, as a part of the frame's side, with a
// little room to spare (1 / sqrt 2 is the most).
constexpr double kInscribedSquare = 0.68;

// Shapes that meet inside a pixel (the bands of most flags) each cover only part of it, so
// the pixel stays partly transparent and the disc beneath shows as a dark seam between the
// bands. A flag fills its whole area, so such a pixel is made opaque with the colours that
// cover it, in their proportions; what no shape covers stays transparent.
void closeSeams(QImage& image) {
  image.convertTo(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(row[x]);
      if (alpha == 0 || alpha == 255) continue;
      const auto full = [alpha](int premultiplied) { return std::min(255, (premultiplied * 255 + alpha / 2) / alpha); };
      row[x] = qRgba(full(qRed(row[x])), full(qGreen(row[x])), full(qBlue(row[x])), 255);
    }
  }
}

QImage draw(QSvgRenderer& renderer, int side, const QRectF& target, Qt::GlobalColor backdrop) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(backdrop);
  QPainter painter(&image);
  renderer.render(&painter, target);
  painter.end();
  return image;
}

// Where a flag that leaves part of its square open lies: the bounds of what it covers, or
// none for a flag that fills the square (a stray open pixel at an edge does not count).
std::optional<QRect> openShape(const QImage& image) {
  int open = 0;
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) {
        ++open;
        continue;
      }
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (open * 100 <= image.width() * image.height() || right < 0) return std::nullopt;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

std::string flagAssetName(const std::string& code) { return "assets/flags/" + code + ".svg"; }

QImage renderFlag(const QByteArray& svg, int pixels, const std::string& what) {
  if (svg.size() > kMaxFlagFileBytes) {
    throw ui::ImageDecodeError("flag " + what + " is larger than " + std::to_string(kMaxFlagFileBytes) + " bytes");
  }
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) throw ui::ImageDecodeError("flag " + what + " is not a readable SVG");
  // The set's square flags fill their view box; a flag of another shape keeps its
  // proportions, centred.
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  const int side = std::clamp(pixels, 1, kMaxFlagPixels);
  // Drawn larger, then scaled down, for smooth edges on small emblems.
  const int factor = std::clamp(kSupersampledPixels / side, 1, 4);
  const int large = side * factor;
  QImage drawn = draw(renderer, large, QRectF(0, 0, large, large), Qt::transparent);
  if (const std::optional<QRect> shape = openShape(drawn)) {
    // A flag that is no rectangle (Nepal's) would lose its points to the round frame: it
    // is drawn again on white, its shape centred and fitted into the square the circle
    // holds.
    const double fit = kInscribedSquare * large / std::max(shape->width(), shape->height());
    const QPointF shapeCentre = QRectF(*shape).center() * fit;
    const QRectF target(large / 2.0 - shapeCentre.x(), large / 2.0 - shapeCentre.y(), large * fit, large * fit);
    drawn = draw(renderer, large, target, Qt::white);
  }
  QImage image = factor == 1 ? std::move(drawn) : drawn.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  closeSeams(image);
  return image;
}

FlagImage::FlagImage(ui::AssetBundleRef bundle, std::string code, double side, double devicePixelRatio)
    : _bundle(std::move(bundle)), _code(std::move(code)) {
  if (!_bundle) throw std::invalid_argument("FlagImage needs a bundle");
  const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const double logical = side > 0 ? side : 1.0;
  _pixels = std::clamp(static_cast<int>(std::ceil(logical * ratio)), 1, kMaxFlagPixels);
  _scale = _pixels / logical;
}

ui::ImageKey FlagImage::key() const {
  return {"flag", _bundle->root().string() + "|" + _code + "|" + std::to_string(_pixels), _scale};
}

QByteArray FlagImage::loadBytes() const {
  const QImage image = renderFlag(_bundle->load(flagAssetName(_code)), _pixels, _code);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) throw ui::ImageDecodeError("flag " + _code + " could not be encoded");
  return png;
}

}  // namespace korvel::app
