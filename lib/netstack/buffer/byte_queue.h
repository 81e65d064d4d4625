#pragma once

#include "lib/netstack/buffer/block_pool.h"
#include "lib/netstack/buffer/packet_buffer.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <span>

namespace korvel::netstack {

// A first-in first-out queue of bytes (a connection's send and receive queues): appended
// at the back, copied out from any offset, dropped from the front. The bytes live in
// chunks of up to kBlock bytes (from the block pool), so that appending and copying are
// plain memory copies (a few per packet, not one step per byte) and the memory held
// follows the bytes queued: a chunk is given back as soon as its last byte is dropped,
// and an empty queue holds none.
//
// adopt() queues bytes where they already lie, in a block that the caller hands over (a
// received packet's), so that they are not copied into the queue; the block goes back
// once its last byte is dropped. A block is shared between chunks when a chunk is cut in
// two (moveFront), and no append ever writes into a block the queue did not fill itself.
//
// moveFront() hands the first bytes to another queue by moving whole chunks (a chunk cut
// in two is shared, not copied), so that an owner can detach what a reader takes under
// its lock and copy it out after releasing the lock. Not thread-safe (its owner's mutex
// guards it; a block shared between two queues is only ever read).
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
  // Appends copy past this core's caches (streamingCopy) from now on: for a queue whose
  // bytes another thread reads next (a send queue whose segments the device copies from
  // where they lie), so that refilling a block that thread read does not wait for its core.
  void streamAppends(bool on) { _streamed = on; }
  bool streamsAppends() const { return _streamed; }
  // Queues `bytes`, which lie inside `block`, without copying them: the queue keeps the
  // block until the last of them is dropped. Bytes outside the block are copied instead.
  void adopt(PooledBlock block, std::span<const std::byte> bytes);
  // Copies out.size() bytes starting `offset` bytes from the front into `out`; the caller
  // keeps offset + out.size() within size().
  void copyOut(std::size_t offset, std::span<std::byte> out) const;
  // Ends `packet` with the n bytes starting `offset` bytes from the front, shared where
  // they lie (PacketBuffer::appendShared); the same bounds as copyOut(). The queue never
  // writes bytes it holds, so they stay as they are for as long as the packet keeps them.
  void shareOut(std::size_t offset, std::size_t n, PacketBuffer& packet) const;
  // Drops the first n bytes (all of them when n passes size()).
  void pop(std::size_t n);
  // Copies the first out.size() bytes (at most size()) into `out` and drops them; answers
  // how many.
  std::size_t take(std::span<std::byte> out);
  // Moves the first n bytes (at most size()) to the back of `into`, without a copy: whole
  // chunks change hands, and a chunk cut in two is shared by both queues.
  void moveFront(std::size_t n, ByteQueue& into);

 private:
  struct Chunk {
    std::shared_ptr<PooledBlock> storage;
    std::size_t begin = 0;  // the chunk's bytes are [begin, end) of its storage
    std::size_t end = 0;
    // The queue filled the block up to `end` itself and nothing lies behind it: append()
    // may go on writing there. Adopted blocks and the front part of a cut chunk are never
    // written.
    bool appendable = false;
    std::size_t size() const { return end - begin; }
    const std::byte* data() const { return storage->get() + begin; }
  };

  // Calls visit(chunk, bytes) for each chunk's part of the n bytes from `offset`, in order.
  template <class Visit>
  void forEachStretch(std::size_t offset, std::size_t n, Visit&& visit) const;

  std::deque<Chunk> _chunks;
  std::size_t _size = 0;
  bool _streamed = false;
};

}  // namespace korvel::netstack
