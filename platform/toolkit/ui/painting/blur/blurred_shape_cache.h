#pragma once

// BlurredShapeCache: blurred fills of shapes (box shadows, glows) kept between frames. A
// shadow under a sheet or a card keeps its shape while the page around it moves, so its
// blur is computed once and drawn again from the cache; a shape that moves by whole
// device pixels hits the same entry.
//
//   auto key = BlurredShapeCache::Key::of(devicePath, color, sigma);   // path at its origin
//   const QImage* image = BlurredShapeCache::forThisThread().find(key);
//
// One cache per thread (a UI thread paints its frames on itself), bounded in bytes; the
// least recently used entries go first.

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include <QImage>
#include <QPainterPath>

namespace korvel::toolkit::ui {

class BlurredShapeCache {
 public:
  struct Key {
    // The path's elements (type, x, y) relative to the image's top-left device pixel.
    std::vector<double> elements;
    int fillRule = 0;
    std::uint32_t argb = 0;
    double sigma = 0;
    bool operator==(const Key&) const = default;

    static Key of(const QPainterPath& path, std::uint32_t argb, double sigma);
  };

  static constexpr std::size_t kMaxBytes = 32u << 20;
  static constexpr std::size_t kMaxEntries = 64;

  static BlurredShapeCache& forThisThread();

  // The cached image, or nullptr; a hit becomes the most recently used entry.
  const QImage* find(const Key& key);
  const QImage& insert(Key key, QImage image);
  std::size_t bytes() const { return _bytes; }
  std::size_t size() const { return _entries.size(); }
  void clear();

 private:
  struct Entry {
    Key key;
    QImage image;
  };
  std::list<Entry> _entries;  // most recently used first
  std::size_t _bytes = 0;
};

}  // namespace korvel::toolkit::ui
