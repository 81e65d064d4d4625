#include "platform/toolkit/ui/painting/images/image_cache.h"

namespace korvel::toolkit::ui {

ImageCache::ImageCache(std::size_t maxEntries, std::size_t maxBytes) : _maxEntries(maxEntries), _maxBytes(maxBytes) {}

// Clearing removes the cache's listeners from pending streams, so none calls back later.
ImageCache::~ImageCache() { clear(); }

ImageStreamRef ImageCache::putIfAbsent(const ImageKey& key, const std::function<ImageStreamRef()>& load) {
  if (auto it = _entries.find(key); it != _entries.end()) {
    ++_hits;
    _order.splice(_order.end(), _order, it->second.order);
    return it->second.stream;
  }
  ++_misses;
  ImageStreamRef stream = load();
  if (!stream) return stream;
  Entry entry;
  entry.stream = stream;
  entry.order = _order.insert(_order.end(), key);
  auto [it, inserted] = _entries.emplace(key, std::move(entry));
  (void)inserted;
  if (stream->isComplete()) {
    if (stream->info()) {
      it->second.bytes = stream->info()->byteCount();
      _bytes += it->second.bytes;
    } else {
      // Failed at once: answer it, but keep nothing.
      removeEntry(it);
      return stream;
    }
  } else {
    // The listener lives while the entry does: removeEntry() takes it off the stream.
    std::weak_ptr<ImageStream> weak = stream;
    it->second.listener = stream->addListener({[this, key, weak](const ImageInfo&) {
                                                 if (auto s = weak.lock()) onLoaded(key, s);
                                               },
                                               [this, key, weak](std::exception_ptr) {
                                                 if (auto s = weak.lock()) onFailed(key, s);
                                               }});
  }
  trim();
  return stream;
}

void ImageCache::onLoaded(const ImageKey& key, const ImageStreamRef& stream) {
  auto it = _entries.find(key);
  if (it == _entries.end() || it->second.stream != stream) return;  // evicted meanwhile
  it->second.listener = 0;
  it->second.bytes = stream->info()->byteCount();
  _bytes += it->second.bytes;
  trim();
}

void ImageCache::onFailed(const ImageKey& key, const ImageStreamRef& stream) {
  auto it = _entries.find(key);
  if (it == _entries.end() || it->second.stream != stream) return;
  it->second.listener = 0;
  removeEntry(it);
}

void ImageCache::removeEntry(std::unordered_map<ImageKey, Entry, ImageKeyHash>::iterator it) {
  if (it->second.listener != 0) it->second.stream->removeListener(it->second.listener);
  _bytes -= it->second.bytes;
  _order.erase(it->second.order);
  _entries.erase(it);
}

bool ImageCache::evict(const ImageKey& key) {
  auto it = _entries.find(key);
  if (it == _entries.end()) return false;
  removeEntry(it);
  return true;
}

void ImageCache::clear() {
  while (!_entries.empty()) removeEntry(_entries.begin());
}

void ImageCache::setMaxEntries(std::size_t n) {
  _maxEntries = n;
  trim();
}

void ImageCache::setMaxBytes(std::size_t n) {
  _maxBytes = n;
  trim();
}

void ImageCache::trim() {
  // The most recent entry stays even when it alone is over the byte bound: it is in use.
  while (_entries.size() > 1 && (_entries.size() > _maxEntries || _bytes > _maxBytes)) {
    removeEntry(_entries.find(_order.front()));
  }
  if (_maxEntries == 0) clear();
}

}  // namespace korvel::toolkit::ui
