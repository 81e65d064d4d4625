/*
 * Provides reference-counted byte buffers, size-classed pools that recycle their storage, and a
 * pool of growable frame buffers. A PayloadBuffer is a handle with its own offset and length over
 * storage that copies share. Dropping the last handle sends the storage back to the class that
 * made it, or deletes it if it has none. Writing needs a sole handle, while reading through view()
 * does not. Mutexes guard the free lists, and an atomic count guards the storage's lifetime.
 */
#include "native/draxo/core/wire/payload_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace korvel::core::draxo {

PayloadBuffer::PayloadBuffer(detail::PayloadStorage* storage, std::size_t length, std::size_t offset)
    : _storage(storage), _length(length), _offset(offset) {
  _storage->refs.fetch_add(1, std::memory_order_relaxed);
}

PayloadBuffer PayloadBuffer::unpooled(Bytes bytes, std::size_t offset) {
  // Clamped so the subtraction below cannot wrap: 10 bytes with offset 4 give length 6, and offset
  // 12 becomes 10 with length 0.
  offset = std::min(offset, bytes.size());
  auto* storage = new detail::PayloadStorage;
  storage->bytes = std::move(bytes);
  // Sizes come from storage->bytes because the parameter has been moved from.
  return PayloadBuffer(storage, storage->bytes.size() - offset, offset);
}

PayloadBuffer PayloadBuffer::copyOf(ByteView bytes) { return unpooled(Bytes(bytes.begin(), bytes.end())); }

PayloadBuffer PayloadBuffer::adopt(Bytes bytes) { return unpooled(std::move(bytes)); }

PayloadBuffer PayloadBuffer::adoptFrom(Bytes bytes, std::size_t offset) { return unpooled(std::move(bytes), offset); }

PayloadBuffer PayloadBuffer::allocate(std::size_t length) { return unpooled(Bytes(length)); }

PayloadBuffer::PayloadBuffer(const PayloadBuffer& other)
    : _storage(other._storage), _length(other._length), _offset(other._offset) {
  if (_storage) _storage->refs.fetch_add(1, std::memory_order_relaxed);
}

PayloadBuffer::PayloadBuffer(PayloadBuffer&& other) noexcept
    : _storage(std::exchange(other._storage, nullptr)),
      _length(std::exchange(other._length, 0)),
      _offset(std::exchange(other._offset, 0)) {}

PayloadBuffer& PayloadBuffer::operator=(const PayloadBuffer& other) {
  if (this != &other) {
    // The copy takes its reference before the old storage is released, so the count cannot reach
    // zero in between when both handles share one storage.
    PayloadBuffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PayloadBuffer& PayloadBuffer::operator=(PayloadBuffer&& other) noexcept {
  // Without this test, moving a handle onto itself would release the storage and leave the handle
  // empty.
  if (this != &other) {
    release();
    _storage = std::exchange(other._storage, nullptr);
    _length = std::exchange(other._length, 0);
    _offset = std::exchange(other._offset, 0);
  }
  return *this;
}

void PayloadBuffer::release() {
  // The handle is emptied first, so a second release() does nothing. fetch_sub answers the count
  // before the subtraction: of two handles the first sees 2 and returns, the second sees 1 and
  // disposes of the storage.
  detail::PayloadStorage* storage = std::exchange(_storage, nullptr);
  _length = 0;
  _offset = 0;
  if (!storage) return;
  // acq_rel: every read through another handle happens before the storage is reused.
  if (storage->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (storage->pool) {
    storage->pool->giveBack(storage);
  } else {
    delete storage;
  }
}

std::size_t PayloadBuffer::capacity() const { return _storage ? _storage->bytes.size() - _offset : 0; }

ByteView PayloadBuffer::view() const {
  return _storage ? ByteView(_storage->bytes.data() + _offset, _length) : ByteView();
}

// Spans the capacity from the offset on, not just the current length, which lets append write
// behind the existing bytes.
MutableByteView PayloadBuffer::writable() {
  if (!_storage) return {};
  if (_storage->refs.load(std::memory_order_acquire) != 1) {
    throw std::logic_error("payload buffer written while shared");
  }
  return MutableByteView(_storage->bytes).subspan(_offset);
}

// Changes this handle's length alone; no bytes move or are cleared, and other handles keep their
// lengths.
void PayloadBuffer::resize(std::size_t length) {
  if (length > capacity()) throw std::logic_error("payload buffer resized past its capacity");
  _length = length;
}

std::size_t PayloadBuffer::append(ByteView bytes) {
  // Takes what fits and leaves the rest to the caller: with capacity 128 and length 120, 20 bytes
  // yield 8. The subtraction cannot wrap because resize keeps the length within the capacity.
  const std::size_t taken = std::min(bytes.size(), capacity() - _length);
  if (taken == 0) return 0;
  MutableByteView room = writable().subspan(_length, taken);
  std::memcpy(room.data(), bytes.data(), taken);
  _length += taken;
  return taken;
}

const PayloadBufferClass* PayloadBuffer::pool() const { return _storage ? _storage->pool : nullptr; }

std::uint32_t PayloadBuffer::useCount() const {
  return _storage ? _storage->refs.load(std::memory_order_acquire) : 0;
}

PayloadBuffer PayloadBufferClass::take() {
  std::unique_ptr<detail::PayloadStorage> storage;
  {
    std::lock_guard lock(_mutex);
    if (!_free.empty()) {
      storage = std::move(_free.back());
      _free.pop_back();
    }
  }
  // Allocation happens after the lock is dropped, so other threads are not held up by it.
  if (!storage) {
    storage = std::make_unique<detail::PayloadStorage>();
    storage->pool = this;
    storage->bytes.resize(_capacity);
  }
  // A recycled storage keeps its old bytes, and the length starts at the full capacity.
  return PayloadBuffer(storage.release(), _capacity);
}

void PayloadBufferClass::giveBack(detail::PayloadStorage* storage) {
  // Owned before locking, so the storage is freed if push_back throws.
  std::unique_ptr<detail::PayloadStorage> owned(storage);
  std::lock_guard lock(_mutex);
  _free.push_back(std::move(owned));
}

std::size_t PayloadBufferClass::available() const {
  std::lock_guard lock(_mutex);
  return _free.size();
}

std::span<PayloadBufferClass, kPayloadBufferClassCount> payloadBufferClasses() {
  // Never freed: buffers held by objects that outlive main() still have a class to return to.
  static auto* classes = new std::array<PayloadBufferClass, kPayloadBufferClassCount>{
      PayloadBufferClass(128),   PayloadBufferClass(256),   PayloadBufferClass(512),
      PayloadBufferClass(1024),  PayloadBufferClass(2048),  PayloadBufferClass(4096),
      PayloadBufferClass(8192),  PayloadBufferClass(16384), PayloadBufferClass(32768),
      PayloadBufferClass(65536),
  };
  return *classes;
}

// The classes ascend, so the first match is the smallest: 1500 gets a buffer of length 2048, which
// the caller may shrink with resize. Above 65536 the buffer is unpooled and has exactly the
// requested length.
PayloadBuffer acquirePayloadBuffer(std::size_t size) {
  for (PayloadBufferClass& sizeClass : payloadBufferClasses()) {
    if (sizeClass.capacity() >= size) return sizeClass.take();
  }
  return PayloadBuffer::allocate(size);
}

Bytes FrameBufferPool::take() {
  {
    std::lock_guard lock(_mutex);
    if (!_free.empty()) {
      Bytes buffer = std::move(_free.back());
      _free.pop_back();
      return buffer;
    }
  }
  Bytes buffer;
  buffer.reserve(kInitialCapacity);
  return buffer;
}

void FrameBufferPool::giveBack(Bytes buffer) {
  // Emptied here so that take() hands out buffers of size zero; a vector keeps its capacity across
  // clear(), which is what makes reuse worthwhile.
  buffer.clear();
  std::lock_guard lock(_mutex);
  _free.push_back(std::move(buffer));
}

std::size_t FrameBufferPool::available() const {
  std::lock_guard lock(_mutex);
  return _free.size();
}

FrameBufferPool& frameBuffers() {
  // Never freed, for the same reason as the payload classes.
  static FrameBufferPool* pool = new FrameBufferPool;
  return *pool;
}

}  // namespace korvel::core::draxo
