#pragma once

#include "platform/toolkit/ui/painting/images/asset_bundle.h"
#include "platform/toolkit/ui/painting/images/image_info.h"

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvel::toolkit::ui {

// Bytes that are not an image Qt can decode.
class ImageDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What identifies an image in the cache: two providers with equal keys share one load.
struct ImageKey {
  std::string kind;  // "asset", "memory", ...
  std::string id;    // unique within the kind
  double scale = 1.0;

  bool operator==(const ImageKey&) const = default;
};

struct ImageKeyHash {
  std::size_t operator()(const ImageKey& k) const;
};

// Where an image comes from. loadBytes() runs on a worker thread, so providers are immutable
// and shared.
class ImageProvider {
 public:
  virtual ~ImageProvider() = default;
  virtual ImageKey key() const = 0;
  // The encoded image (PNG, JPEG, ...); throws when it cannot be had.
  virtual QByteArray loadBytes() const = 0;
  // Image pixels per logical pixel.
  virtual double scale() const { return 1.0; }
};

using ImageProviderRef = std::shared_ptr<const ImageProvider>;

// An image from the app's asset bundle.
class AssetImage final : public ImageProvider {
 public:
  AssetImage(AssetBundleRef bundle, std::string name, double scale = 1.0);
  static ImageProviderRef make(AssetBundleRef bundle, std::string name, double scale = 1.0) {
    return std::make_shared<const AssetImage>(std::move(bundle), std::move(name), scale);
  }

  const std::string& name() const { return _name; }
  ImageKey key() const override;
  QByteArray loadBytes() const override { return _bundle->load(_name); }
  double scale() const override { return _scale; }

 private:
  AssetBundleRef _bundle;
  std::string _name;
  double _scale;
};

// An image from bytes in memory; equal bytes are one cache entry (the key is their digest).
class MemoryImage final : public ImageProvider {
 public:
  explicit MemoryImage(QByteArray bytes, double scale = 1.0);
  static ImageProviderRef make(QByteArray bytes, double scale = 1.0) {
    return std::make_shared<const MemoryImage>(std::move(bytes), scale);
  }

  ImageKey key() const override { return {"memory", _digest, _scale}; }
  QByteArray loadBytes() const override { return _bytes; }
  double scale() const override { return _scale; }

 private:
  QByteArray _bytes;
  std::string _digest;
  double _scale;
};

// Decodes PNG, JPEG and the other formats Qt reads into a premultiplied image; throws
// ImageDecodeError. Safe on any thread.
ImageInfo decodeImage(const QByteArray& bytes, double scale, const std::string& what);

}  // namespace korvel::toolkit::ui
