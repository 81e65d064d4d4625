#pragma once

// BackdropBlurCache: the blurred backdrops of a retained frame, kept from one frame to the
// next. A frosted pane is repainted whenever anything in or over it changes (a row of its
// own list, its scroll, a ticking painter on it), yet what it blurs is usually the same:
// the cache compares the backdrop's pixels with those it blurred before and answers the
// kept blur when they are equal, wherever the pane now sits (a pane moved over the same
// pixels is moved, not blurred again). Any change under it, of its sigmas or of its size
// is a new blur. The answer is always the blur of these very pixels, so a frame that uses
// the cache is pixel for pixel the frame that blurs afresh.
//
//   BackdropBlurCache cache;
//   {
//     BackdropBlurCache::Use use(cache);   // every backdrop blur of this thread goes through it
//     view.paintFrame(canvas, background);
//   }
//
// Bounded by entries and bytes (a frame has a few blurs); the least recently used go first,
// their images back to the canvas's layer image pool when one is in use.

#include <cstddef>
#include <cstdint>
#include <list>

#include <QImage>

namespace korvel::toolkit::ui {

class BackdropBlurCache {
 public:
  static constexpr std::size_t kDefaultMaxEntries = 4;
  static constexpr std::size_t kDefaultMaxBytes = 64u << 20;

  explicit BackdropBlurCache(std::size_t maxEntries = kDefaultMaxEntries, std::size_t maxBytes = kDefaultMaxBytes)
      : _maxEntries(maxEntries), _maxBytes(maxBytes) {}
  BackdropBlurCache(const BackdropBlurCache&) = delete;
  BackdropBlurCache& operator=(const BackdropBlurCache&) = delete;

  // `backdrop` (Format_ARGB32_Premultiplied) blurred with a clamped edge: the kept image
  // when the same pixels were blurred with the same sigmas, else blurred now and kept.
  QImage blurred(const QImage& backdrop, double sigmaX, double sigmaY);

  void clear();
  std::size_t size() const { return _entries.size(); }
  std::size_t bytes() const { return _bytes; }
  // Blurs answered from the cache, and blurs computed.
  std::uint64_t hits() const { return _hits; }
  std::uint64_t misses() const { return _misses; }

  // Routes this thread's backdrop blurs through `cache` while it lives (scopes nest).
  class Use {
   public:
    explicit Use(BackdropBlurCache& cache);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    BackdropBlurCache* _previous;
  };
  // The cache in use on this thread, or null.
  static BackdropBlurCache* active();

 private:
  struct Entry {
    double sigmaX = 0;
    double sigmaY = 0;
    QImage backdrop;
    QImage blurred;
  };
  static std::size_t bytesOf(const Entry& entry);

  std::size_t _maxEntries;
  std::size_t _maxBytes;
  std::list<Entry> _entries;  // most recently used first
  std::size_t _bytes = 0;
  std::uint64_t _hits = 0;
  std::uint64_t _misses = 0;
};

}  // namespace korvel::toolkit::ui
