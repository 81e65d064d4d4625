#pragma once

#include "lib/netstack/buffer/block_pool.h"

#include <cstddef>
#include <deque>
#include <span>

namespace korvel::netstack {

// A first-in first-out queue of bytes (a connection's send and receive queues): appended
// at the back, copied out from any offset, dropped from the front. The bytes live in
// chunks of up to kBlock bytes (from the block pool), so that appending and copying are
// plain memory copies (a few per packet, not one step per byte) and the memory held
// follows the bytes queued: a chunk is given back as soon as its last byte is dropped,
// and an empty queue holds none.
//
// moveFront() hands the first bytes to another queue by moving whole chunks, so that an
// owner can detach what a reader takes under its lock and copy it out after releasing
// the lock. Not thread-safe (its owner's mutex guards it).
class ByteQueue {
 public:
  static constexpr std::size_t kBlock = 16384;

  ByteQueue() = default;
  ByteQueue(ByteQueue&&) noexcept = default;
  ByteQueue& operator=(ByteQueue&&) noexcept = default;
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  std::size_t size() const { return _size; }
  bool empty() const { return _size == 0; }

  void append(std::span<const std::byte> bytes);
  // Copies out.size() bytes starting `offset` bytes from the front into `out`; the caller
  // keeps offset + out.size() within size().
  void copyOut(std::size_t offset, std::span<std::byte> out) const;
  // Drops the first n bytes (all of them when n passes size()).
  void pop(std::size_t n);
  // Copies the first out.size() bytes (at most size()) into `out` and drops them; answers
  // how many.
  std::size_t take(std::span<std::byte> out);
  // Moves the first n bytes (at most size()) to the back of `into`. Whole chunks change
  // hands without a copy; only a chunk cut in two has its front part copied.
  void moveFront(std::size_t n, ByteQueue& into);

 private:
  struct Chunk {
    PooledBlock storage;
    std::size_t begin = 0;  // the chunk's bytes are [begin, end) of its storage
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
  };

  std::deque<Chunk> _chunks;
  std::size_t _size = 0;
};

}  // namespace korvel::netstack
