#include "platform/toolkit/ui/painting/offscreen/layer_image_pool.h"

namespace korvel::toolkit::ui {
namespace {

thread_local LayerImagePool* activePool = nullptr;

int roundUp(int v) { return (v + LayerImagePool::kGranularity - 1) / LayerImagePool::kGranularity * LayerImagePool::kGranularity; }

// The image over a buffer keeps a copy of the buffer's QImage, so that the pixels outlive
// the pool if need be and the buffer reads as shared (in use) until it is released.
void releaseBuffer(void* held) { delete static_cast<QImage*>(held); }

QImage fresh(QSize size, QImage::Format format, double devicePixelRatio) {
  QImage image(size, format);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

LayerImagePool::Use::Use(LayerImagePool& pool) : _previous(activePool) { activePool = &pool; }

LayerImagePool::Use::~Use() { activePool = _previous; }

LayerImagePool* LayerImagePool::active() { return activePool; }

QImage LayerImagePool::viewOf(const Buffer& buffer, QSize size, QImage::Format format) {
  return QImage(buffer.pixels, size.width(), size.height(), buffer.image.bytesPerLine(), format, releaseBuffer,
                new QImage(buffer.image));
}

bool LayerImagePool::makeRoom(std::size_t bytes) {
  if (bytes > _maxBytes || _maxImages == 0) return false;
  for (auto it = _buffers.end(); it != _buffers.begin() && (_buffers.size() >= _maxImages || _bytes + bytes > _maxBytes);) {
    --it;
    if (!it->image.isDetached()) continue;
    _bytes -= std::size_t(it->image.sizeInBytes());
    it = _buffers.erase(it);
  }
  return _buffers.size() < _maxImages && _bytes + bytes <= _maxBytes;
}

QImage LayerImagePool::take(QSize size, QImage::Format format, double devicePixelRatio) {
  if (size.isEmpty()) return fresh(size, format, devicePixelRatio);
  auto best = _buffers.end();
  for (auto it = _buffers.begin(); it != _buffers.end(); ++it) {
    const QImage& b = it->image;
    if (b.format() != format || b.width() < size.width() || b.height() < size.height() || !b.isDetached()) continue;
    if (best == _buffers.end() || qint64(b.width()) * b.height() < qint64(best->image.width()) * best->image.height()) best = it;
  }
  if (best != _buffers.end()) {
    ++_reuses;
    _buffers.splice(_buffers.begin(), _buffers, best);
  } else {
    ++_allocations;
    QImage image(roundUp(size.width()), roundUp(size.height()), format);
    if (image.isNull() || !makeRoom(std::size_t(image.sizeInBytes()))) return fresh(size, format, devicePixelRatio);
    uchar* pixels = image.bits();
    _bytes += std::size_t(image.sizeInBytes());
    _buffers.push_front(Buffer{std::move(image), pixels});
  }
  QImage view = viewOf(_buffers.front(), size, format);
  view.setDevicePixelRatio(devicePixelRatio);
  view.fill(Qt::transparent);
  return view;
}

void LayerImagePool::giveBack(QImage&& image) { image = QImage(); }

bool LayerImagePool::holds(QSize size, QImage::Format format) const {
  for (const Buffer& buffer : _buffers) {
    if (buffer.image.format() == format && buffer.image.width() >= size.width() && buffer.image.height() >= size.height()) {
      return true;
    }
  }
  return false;
}

void LayerImagePool::clear() {
  // Images still drawing into a buffer keep it alive through their own copy.
  _buffers.clear();
  _bytes = 0;
}

QImage LayerImagePool::takeActive(QSize size, QImage::Format format, double devicePixelRatio) {
  if (activePool != nullptr) return activePool->take(size, format, devicePixelRatio);
  return fresh(size, format, devicePixelRatio);
}

void LayerImagePool::giveBackActive(QImage&& image) {
  if (activePool != nullptr) {
    activePool->giveBack(std::move(image));
    return;
  }
  image = QImage();
}

}  // namespace korvel::toolkit::ui
