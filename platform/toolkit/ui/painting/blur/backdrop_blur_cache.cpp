#include "platform/toolkit/ui/painting/blur/backdrop_blur_cache.h"

#include <cstring>

#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"
#include "platform/toolkit/ui/painting/offscreen/layer_image_pool.h"

namespace korvel::toolkit::ui {
namespace {

thread_local BackdropBlurCache* activeCache = nullptr;

bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  const std::size_t rowBytes = std::size_t(a.width()) * 4;
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0) return false;
  }
  return true;
}

}  // namespace

BackdropBlurCache::Use::Use(BackdropBlurCache& cache) : _previous(activeCache) { activeCache = &cache; }

BackdropBlurCache::Use::~Use() { activeCache = _previous; }

BackdropBlurCache* BackdropBlurCache::active() { return activeCache; }

std::size_t BackdropBlurCache::bytesOf(const Entry& entry) {
  return std::size_t(entry.backdrop.sizeInBytes()) + std::size_t(entry.blurred.sizeInBytes());
}

QImage BackdropBlurCache::blurred(const QImage& backdrop, double sigmaX, double sigmaY) {
  for (auto it = _entries.begin(); it != _entries.end(); ++it) {
    if (it->sigmaX != sigmaX || it->sigmaY != sigmaY || !samePixels(it->backdrop, backdrop)) continue;
    _entries.splice(_entries.begin(), _entries, it);
    ++_hits;
    return _entries.front().blurred;
  }
  ++_misses;
  Entry entry{sigmaX, sigmaY, backdrop, QImage()};
  if (backdrop.format() == QImage::Format_ARGB32_Premultiplied) {
    // The blur is written into an image of the canvas's pool (an entry dropped earlier gave
    // its images back to it), so that a backdrop changing every frame allocates nothing.
    entry.blurred = LayerImagePool::takeActive(backdrop.size(), backdrop.format(), backdrop.devicePixelRatio());
    const std::size_t rowBytes = std::size_t(backdrop.width()) * 4;
    for (int y = 0; y < backdrop.height(); ++y) std::memcpy(entry.blurred.scanLine(y), backdrop.constScanLine(y), rowBytes);
  } else {
    entry.blurred = backdrop;
  }
  gaussianBlur(entry.blurred, sigmaX, sigmaY, BlurEdge::clamp);
  const std::size_t bytes = bytesOf(entry);
  if (bytes > _maxBytes || _maxEntries == 0) return entry.blurred;
  _entries.push_front(std::move(entry));
  _bytes += bytes;
  while (_entries.size() > _maxEntries || _bytes > _maxBytes) {
    Entry& dropped = _entries.back();
    _bytes -= bytesOf(dropped);
    LayerImagePool::giveBackActive(std::move(dropped.backdrop));
    LayerImagePool::giveBackActive(std::move(dropped.blurred));
    _entries.pop_back();
  }
  return _entries.front().blurred;
}

void BackdropBlurCache::clear() {
  _entries.clear();
  _bytes = 0;
}

}  // namespace korvel::toolkit::ui
