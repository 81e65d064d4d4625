#include "platform/win/shell/icon_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace korvel::platform::win {

std::optional<std::vector<std::uint8_t>> encodeIconAsPng(const IconImage& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.pixels.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height)) {
    return std::nullopt;
  }
  QImage image(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < icon.width; ++x) {
      row[x] = icon.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.width) +
                           static_cast<std::size_t>(x)];
    }
  }
  QByteArray encoded;
  QBuffer buffer(&encoded);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || encoded.isEmpty()) {
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

}  // namespace korvel::platform::win
