#include "platform/toolkit/ui/painting/images/image_provider.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>

#include <functional>

namespace korvel::toolkit::ui {

std::size_t ImageKeyHash::operator()(const ImageKey& k) const {
  const std::size_t a = std::hash<std::string>{}(k.kind);
  const std::size_t b = std::hash<std::string>{}(k.id);
  const std::size_t c = std::hash<double>{}(k.scale);
  return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2)) ^ (c << 1);
}

AssetImage::AssetImage(AssetBundleRef bundle, std::string name, double scale)
    : _bundle(std::move(bundle)), _name(std::move(name)), _scale(scale) {
  if (!_bundle) throw std::invalid_argument("AssetImage needs a bundle");
}

ImageKey AssetImage::key() const { return {"asset", _bundle->root().string() + "|" + _name, _scale}; }

MemoryImage::MemoryImage(QByteArray bytes, double scale)
    : _bytes(std::move(bytes)),
      _digest(QCryptographicHash::hash(_bytes, QCryptographicHash::Sha256).toHex().toStdString()),
      _scale(scale) {}

ImageInfo decodeImage(const QByteArray& bytes, double scale, const std::string& what) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // honour EXIF orientation of photos
  QImage image = reader.read();
  if (image.isNull()) {
    throw ImageDecodeError("cannot decode image " + what + ": " + reader.errorString().toStdString());
  }
  image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return {std::move(image), scale > 0 ? scale : 1.0};
}

}  // namespace korvel::toolkit::ui
