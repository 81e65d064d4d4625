#include "platform/toolkit/ui/painting/blur/blurred_shape_cache.h"

namespace korvel::toolkit::ui {

BlurredShapeCache::Key BlurredShapeCache::Key::of(const QPainterPath& path, std::uint32_t argb, double sigma) {
  Key key;
  key.elements.reserve(static_cast<std::size_t>(path.elementCount()) * 3);
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    key.elements.push_back(static_cast<double>(e.type));
    key.elements.push_back(e.x);
    key.elements.push_back(e.y);
  }
  key.fillRule = static_cast<int>(path.fillRule());
  key.argb = argb;
  key.sigma = sigma;
  return key;
}

BlurredShapeCache& BlurredShapeCache::forThisThread() {
  thread_local BlurredShapeCache cache;
  return cache;
}

const QImage* BlurredShapeCache::find(const Key& key) {
  for (auto it = _entries.begin(); it != _entries.end(); ++it) {
    if (it->key == key) {
      _entries.splice(_entries.begin(), _entries, it);
      return &_entries.front().image;
    }
  }
  return nullptr;
}

const QImage& BlurredShapeCache::insert(Key key, QImage image) {
  _bytes += static_cast<std::size_t>(image.sizeInBytes());
  _entries.push_front({std::move(key), std::move(image)});
  // The new entry stays even when it alone is over the bound: it is drawn right away.
  while (_entries.size() > 1 && (_bytes > kMaxBytes || _entries.size() > kMaxEntries)) {
    _bytes -= static_cast<std::size_t>(_entries.back().image.sizeInBytes());
    _entries.pop_back();
  }
  return _entries.front().image;
}

void BlurredShapeCache::clear() {
  _entries.clear();
  _bytes = 0;
}

}  // namespace korvel::toolkit::ui
