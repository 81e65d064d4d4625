#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "lib/crypto/bytes.h"

namespace korvel::core::draxo {

using crypto::Bytes;
using crypto::ByteView;
using crypto::MutableByteView;

class PayloadBufferClass;

namespace detail {

// One allocation of payload bytes and the count of handles that refer to it. Pooled
// storage goes back to its class when the last handle lets go, never earlier, so a payload
// queued in several places at once is never handed out again while one of them still
// reads it.
struct PayloadStorage {
  std::atomic<std::uint32_t> refs{0};
  PayloadBufferClass* pool = nullptr;
  Bytes bytes;
};

}  // namespace detail

// A handle on frame payload bytes: a prefix of a shared, reference-counted allocation that
// is either freshly allocated (payloads read from the wire, oversize payloads) or taken
// from one of the payload classes. The prefix starts at the front of the allocation, or
// further in for a payload that took over a whole frame body (adoptFrom). Copies share the bytes; destroying or release()-ing the
// last handle returns pooled storage to its class.
class PayloadBuffer {
 public:
  PayloadBuffer() = default;
  // Unpooled storage holding exactly these bytes.
  static PayloadBuffer copyOf(ByteView bytes);
  static PayloadBuffer adopt(Bytes bytes);
  // Unpooled storage taking over `bytes`, shown from `offset` on (at most bytes.size()):
  // a frame body read whole becomes its payload without a copy, the fields in front of the
  // payload kept in the storage but never shown.
  static PayloadBuffer adoptFrom(Bytes bytes, std::size_t offset);
  // Unpooled, zero-filled storage of exactly `length` bytes.
  static PayloadBuffer allocate(std::size_t length);

  PayloadBuffer(const PayloadBuffer& other);
  PayloadBuffer(PayloadBuffer&& other) noexcept;
  PayloadBuffer& operator=(const PayloadBuffer& other);
  PayloadBuffer& operator=(PayloadBuffer&& other) noexcept;
  ~PayloadBuffer() { release(); }

  // Lets go of the bytes now; the handle is empty afterwards.
  void release();

  std::size_t size() const { return _length; }
  bool empty() const { return _length == 0; }
  // Bytes of the storage behind the handle from where its prefix starts (0 for an empty
  // handle).
  std::size_t capacity() const;
  ByteView view() const;
  // The whole storage, for filling. Only the sole holder may write: writing bytes that
  // another handle (a queued frame, a flow's chunk) may be reading is a programming fault
  // and throws std::logic_error.
  MutableByteView writable();
  // Shortens or lengthens the prefix this handle shows, up to capacity().
  void resize(std::size_t length);
  // Copies as much of `bytes` as the storage has room for behind the prefix and lengthens
  // the prefix by it; answers the bytes taken. Like writable(), only for the sole holder.
  std::size_t append(ByteView bytes);
  // The class the storage returns to, or nullptr for unpooled storage.
  const PayloadBufferClass* pool() const;
  // Handles sharing the storage (0 for an empty handle).
  std::uint32_t useCount() const;

 private:
  friend class PayloadBufferClass;
  explicit PayloadBuffer(detail::PayloadStorage* storage, std::size_t length, std::size_t offset = 0);
  static PayloadBuffer unpooled(Bytes bytes, std::size_t offset = 0);

  detail::PayloadStorage* _storage = nullptr;
  std::size_t _length = 0;
  std::size_t _offset = 0;  // where the prefix starts in the storage
};

// One size class of outgoing payload buffers: storage of exactly `capacity` bytes, made
// only when none is free. Shared by every session; safe for concurrent use.
class PayloadBufferClass {
 public:
  explicit PayloadBufferClass(std::size_t capacity) : _capacity(capacity) {}
  PayloadBufferClass(const PayloadBufferClass&) = delete;
  PayloadBufferClass& operator=(const PayloadBufferClass&) = delete;

  std::size_t capacity() const { return _capacity; }
  // A buffer of the full capacity, its storage reused when one is free.
  PayloadBuffer take();
  // Storage waiting to be reused.
  std::size_t available() const;

 private:
  friend class PayloadBuffer;
  void giveBack(detail::PayloadStorage* storage);

  const std::size_t _capacity;
  mutable std::mutex _mutex;
  std::vector<std::unique_ptr<detail::PayloadStorage>> _free;
};

inline constexpr std::size_t kPayloadBufferClassCount = 10;
// The largest pooled payload buffer; larger requests get unpooled storage.
inline constexpr std::size_t kLargestPayloadBuffer = 65536;

// The ten classes, 128 to 65536 bytes by powers of two (process-wide, never freed).
std::span<PayloadBufferClass, kPayloadBufferClassCount> payloadBufferClasses();

// A buffer of at least `size` bytes from the smallest class that holds it (its size() is
// the class capacity), or unpooled storage of exactly `size` bytes above 65536. The caller
// fills the front, resizes to what it wrote and lets go once the frame was written or
// dropped.
PayloadBuffer acquirePayloadBuffer(std::size_t size);

// Staging buffers in which WriteFrame lays out header and payload for one write.
class FrameBufferPool {
 public:
  static constexpr std::size_t kInitialCapacity = 16 + 16384;

  // An empty buffer with at least kInitialCapacity reserved.
  Bytes take();
  // Keeps the buffer (emptied, its capacity kept) for the next frame.
  void giveBack(Bytes buffer);
  std::size_t available() const;

 private:
  mutable std::mutex _mutex;
  std::vector<Bytes> _free;
};

// The staging pool shared by every writer (process-wide, never freed).
FrameBufferPool& frameBuffers();

}  // namespace korvel::core::draxo
