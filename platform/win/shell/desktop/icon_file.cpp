#include "platform/win/shell/desktop/icon_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#ifdef KORVEL_HAVE_QT_SVG
#include <QSvgRenderer>
#endif

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/files/bounded_read.h"
#include "platform/win/shell/desktop/desktop_session.h"
#include "platform/win/shell/icon_png.h"

namespace korvel::platform::win {

namespace {

constexpr int kMaxRasterSide = 4096;

std::optional<QImage> rasterImage(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxRasterSide || size.height() > kMaxRasterSide)) return std::nullopt;
  QImage image = reader.read();
  if (image.isNull() || image.width() > kMaxRasterSide || image.height() > kMaxRasterSide) return std::nullopt;
  return image;
}

std::optional<QImage> vectorImage(const QByteArray& bytes, int size) {
#ifdef KORVEL_HAVE_QT_SVG
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) return std::nullopt;
  QSize drawn = renderer.defaultSize();
  if (drawn.isEmpty()) drawn = QSize(size, size);
  drawn.scale(size, size, Qt::KeepAspectRatio);
  QImage image(drawn, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image;
#else
  (void)bytes;
  (void)size;
  return std::nullopt;
#endif
}

// The image as 0xAARRGGBB pixels for the one PNG encoder.
IconImage pixelsOf(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  IconImage icon;
  icon.width = image.width();
  icon.height = image.height();
  icon.pixels.reserve(static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height));
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    icon.pixels.insert(icon.pixels.end(), row, row + image.width());
  }
  return icon;
}

}  // namespace

bool svgIconsSupported() {
#ifdef KORVEL_HAVE_QT_SVG
  return true;
#else
  return false;
#endif
}

std::optional<std::vector<std::uint8_t>> renderIconFileAsPng(const std::string& path, int size) {
  if (size <= 0) return std::nullopt;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  const files::BoundedRead read = files::readFileBounded(target, kIconFileMaxBytes);
  if (read.status != files::BoundedReadStatus::ok || read.bytes.empty()) return std::nullopt;
  const QByteArray bytes(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()));
  const bool svg = target.extension() == ".svg" || target.extension() == ".svgz";
  std::optional<QImage> image = svg ? vectorImage(bytes, size) : rasterImage(bytes);
  if (!image || image->isNull()) return std::nullopt;
  if (std::max(image->width(), image->height()) != size) {
    *image = image->scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return encodeIconAsPng(pixelsOf(*image));
}

}  // namespace korvel::platform::win
