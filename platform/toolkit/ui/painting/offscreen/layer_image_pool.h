#pragma once

// LayerImagePool: the offscreen images a canvas draws through (save layers, anti-aliased
// clips, coverage masks, effects, the pixels a backdrop blur reads), kept from one frame to
// the next. A steady animation opens the same layers every frame; making each image anew
// costs a fresh allocation whose pages the kernel has to fault in and zero, which at a
// high device-pixel ratio is most of a frame.
//
// The pool keeps buffers of one format, their sizes rounded up (a sheet dragged by a pixel
// and a half changes its layers' sizes every frame), and answers an image of the size and
// ratio asked for that draws into the smallest free buffer it fits, cleared as a new one
// would be. A buffer is free again once the last image on it is gone: an image a cache
// keeps a copy of holds its buffer, which is not written into again meanwhile.
//
//   LayerImagePool pool;
//   {
//     LayerImagePool::Use use(pool);   // every canvas of this thread takes its images here
//     view.paintFrame(canvas, background);
//   }
//   pool.clear();                       // the view was resized: those sizes will not come back
//
// Bounded by buffers and bytes; past them an image is made on its own, the free buffers
// taken longest ago going first to make room.

#include <cstddef>
#include <cstdint>
#include <list>

#include <QImage>
#include <QSize>

namespace korvel::toolkit::ui {

class LayerImagePool {
 public:
  static constexpr std::size_t kDefaultMaxImages = 32;
  static constexpr std::size_t kDefaultMaxBytes = 96u << 20;
  // Buffer sides are rounded up to a multiple of this many pixels.
  static constexpr int kGranularity = 32;

  explicit LayerImagePool(std::size_t maxImages = kDefaultMaxImages, std::size_t maxBytes = kDefaultMaxBytes)
      : _maxImages(maxImages), _maxBytes(maxBytes) {}
  LayerImagePool(const LayerImagePool&) = delete;
  LayerImagePool& operator=(const LayerImagePool&) = delete;

  // An image of this size, format and ratio with every pixel transparent, drawing into a
  // free buffer of the pool (a new one when none fits).
  QImage take(QSize size, QImage::Format format, double devicePixelRatio);
  // Ends the use of an image taken here: its buffer is free once no copy of it is left.
  void giveBack(QImage&& image);

  void clear();
  // Buffers kept, and their bytes.
  std::size_t size() const { return _buffers.size(); }
  std::size_t bytes() const { return _bytes; }
  // Takes that needed a new buffer (or an image of their own), and takes answered from a
  // buffer kept.
  std::uint64_t allocations() const { return _allocations; }
  std::uint64_t reuses() const { return _reuses; }
  // Whether a buffer of this format holds an image of this size.
  bool holds(QSize size, QImage::Format format) const;

  // Routes this thread's canvas images through `pool` while it lives (scopes nest).
  class Use {
   public:
    explicit Use(LayerImagePool& pool);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    LayerImagePool* _previous;
  };
  // The pool in use on this thread, or null.
  static LayerImagePool* active();

  // A transparent image through the active pool, or a new one when none is active.
  static QImage takeActive(QSize size, QImage::Format format, double devicePixelRatio = 1.0);
  // Gives `image` back to the active pool; without one it is simply released.
  static void giveBackActive(QImage&& image);

 private:
  struct Buffer {
    QImage image;    // owns the pixels; shared by every image drawn into it while in use
    uchar* pixels;   // its bits, read once while it was not shared
  };
  // An image of `size` over the buffer's pixels, holding the buffer while it lives.
  static QImage viewOf(const Buffer& buffer, QSize size, QImage::Format format);
  // Drops free buffers, longest unused first, until `bytes` more fit the bounds.
  bool makeRoom(std::size_t bytes);

  std::size_t _maxImages;
  std::size_t _maxBytes;
  std::list<Buffer> _buffers;  // most recently taken first
  std::size_t _bytes = 0;
  std::uint64_t _allocations = 0;
  std::uint64_t _reuses = 0;
};

}  // namespace korvel::toolkit::ui
