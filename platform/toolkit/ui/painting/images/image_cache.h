#pragma once

#include "platform/toolkit/ui/painting/images/image_provider.h"
#include "platform/toolkit/ui/painting/images/image_stream.h"

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>

namespace korvel::toolkit::ui {

// The streams of images in use or recently used, by key, least recently used first out.
// Bounded by entry count and by the decoded bytes of completed images (pending loads count
// as entries only). A load that fails leaves the cache, so a later request tries again.
// UI thread only; owned by whoever owns the binding (a back end, a test), never global.
class ImageCache {
 public:
  static constexpr std::size_t kDefaultMaxEntries = 1000;
  static constexpr std::size_t kDefaultMaxBytes = 100u << 20;

  explicit ImageCache(std::size_t maxEntries = kDefaultMaxEntries, std::size_t maxBytes = kDefaultMaxBytes);
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The cached stream for `key` (marked as recently used), or the one `load` makes, which is
  // then cached.
  ImageStreamRef putIfAbsent(const ImageKey& key, const std::function<ImageStreamRef()>& load);
  bool contains(const ImageKey& key) const { return _entries.count(key) != 0; }
  // Drops the entry; streams already handed out keep working.
  bool evict(const ImageKey& key);
  void clear();

  std::size_t entryCount() const { return _entries.size(); }
  std::size_t currentBytes() const { return _bytes; }
  std::size_t hits() const { return _hits; }
  std::size_t misses() const { return _misses; }

  void setMaxEntries(std::size_t n);
  void setMaxBytes(std::size_t n);

 private:
  struct Entry {
    ImageStreamRef stream;
    std::size_t bytes = 0;
    std::list<ImageKey>::iterator order;
    ImageStream::ListenerId listener = 0;
  };

  void onLoaded(const ImageKey& key, const ImageStreamRef& stream);
  void onFailed(const ImageKey& key, const ImageStreamRef& stream);
  void removeEntry(std::unordered_map<ImageKey, Entry, ImageKeyHash>::iterator it);
  void trim();

  std::size_t _maxEntries;
  std::size_t _maxBytes;
  std::size_t _bytes = 0;
  std::size_t _hits = 0;
  std::size_t _misses = 0;
  std::list<ImageKey> _order;  // front: least recently used
  std::unordered_map<ImageKey, Entry, ImageKeyHash> _entries;
};

}  // namespace korvel::toolkit::ui
