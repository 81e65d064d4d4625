#pragma once

#include <cstddef>
#include <utility>

namespace korvel::netstack {

// Storage for packet buffers and byte queues, recycled within the process. Packets are
// allocated on one thread (the adapter's pump) and freed on another (the stack's strand),
// and the allocator gives memory that moves between threads like that back to the system
// and faults it in again, page by page, for the next packets: a stream of large segments
// then spends much of its time in page faults. Blocks of 2 KiB to 128 KiB (powers of two)
// are kept instead, a few MiB per size at most; other sizes come and go directly.
// Thread-safe. A recycled block holds whatever its last user wrote: every user writes
// the bytes it reads.
class PooledBlock {
 public:
  static constexpr std::size_t kSmallestKept = 2048;
  static constexpr std::size_t kLargestKept = 131072;
  // Bytes kept per size at most.
  static constexpr std::size_t kKeptPerSize = 2u << 20;

  PooledBlock() = default;
  // A block of at least `size` bytes (sizes the pool keeps are rounded up to a power of
  // two); an empty one for size 0.
  static PooledBlock allocate(std::size_t size);

  PooledBlock(PooledBlock&& other) noexcept
      : _data(std::exchange(other._data, nullptr)), _capacity(std::exchange(other._capacity, 0)) {}
  PooledBlock& operator=(PooledBlock&& other) noexcept {
    if (this != &other) {
      release();
      _data = std::exchange(other._data, nullptr);
      _capacity = std::exchange(other._capacity, 0);
    }
    return *this;
  }
  PooledBlock(const PooledBlock&) = delete;
  PooledBlock& operator=(const PooledBlock&) = delete;
  ~PooledBlock() { release(); }

  std::byte* get() const { return _data; }
  std::size_t capacity() const { return _capacity; }
  explicit operator bool() const { return _data != nullptr; }

 private:
  PooledBlock(std::byte* data, std::size_t capacity) : _data(data), _capacity(capacity) {}
  void release() noexcept;

  std::byte* _data = nullptr;
  std::size_t _capacity = 0;
};

}  // namespace korvel::netstack
