#include "lib/netstack/buffer/byte_queue.h"

#include "lib/netstack/buffer/streaming_copy.h"

#include <algorithm>
#include <cstring>

namespace korvel::netstack {

void ByteQueue::append(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    if (_chunks.empty() || !_chunks.back().appendable || _chunks.back().end == _chunks.back().storage->capacity()) {
      _chunks.push_back(Chunk{std::make_shared<PooledBlock>(PooledBlock::allocate(kBlock)), 0, 0, true});
    }
    Chunk& last = _chunks.back();
    const std::size_t n = std::min(bytes.size(), last.storage->capacity() - last.end);
    if (_streamed) {
      streamingCopy(last.storage->get() + last.end, bytes.data(), n);
    } else {
      std::memcpy(last.storage->get() + last.end, bytes.data(), n);
    }
    last.end += n;
    _size += n;
    bytes = bytes.subspan(n);
  }
}

void ByteQueue::adopt(PooledBlock block, std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  const std::byte* base = block.get();
  const bool inside = base != nullptr && bytes.data() >= base &&
                      static_cast<std::size_t>(bytes.data() - base) + bytes.size() <= block.capacity();
  if (!inside) {
    append(bytes);
    return;
  }
  const std::size_t begin = static_cast<std::size_t>(bytes.data() - base);
  _chunks.push_back(Chunk{std::make_shared<PooledBlock>(std::move(block)), begin, begin + bytes.size(), false});
  _size += bytes.size();
}

template <class Visit>
void ByteQueue::forEachStretch(std::size_t offset, std::size_t n, Visit&& visit) const {
  for (const Chunk& chunk : _chunks) {
    if (n == 0) return;
    if (offset >= chunk.size()) {
      offset -= chunk.size();
      continue;
    }
    const std::size_t take = std::min(n, chunk.size() - offset);
    visit(chunk, std::span<const std::byte>(chunk.data() + offset, take));
    n -= take;
    offset = 0;
  }
}

void ByteQueue::copyOut(std::size_t offset, std::span<std::byte> out) const {
  forEachStretch(offset, out.size(), [&out](const Chunk&, std::span<const std::byte> stretch) {
    std::memcpy(out.data(), stretch.data(), stretch.size());
    out = out.subspan(stretch.size());
  });
}

void ByteQueue::shareOut(std::size_t offset, std::size_t n, PacketBuffer& packet) const {
  forEachStretch(offset, n, [&packet](const Chunk& chunk, std::span<const std::byte> stretch) {
    packet.appendShared(chunk.storage, stretch);
  });
}

void ByteQueue::pop(std::size_t n) {
  n = std::min(n, _size);
  _size -= n;
  while (n > 0) {
    Chunk& first = _chunks.front();
    if (n < first.size()) {
      first.begin += n;
      return;
    }
    n -= first.size();
    _chunks.pop_front();
  }
}

std::size_t ByteQueue::take(std::span<std::byte> out) {
  const std::size_t n = std::min(out.size(), _size);
  copyOut(0, out.first(n));
  pop(n);
  return n;
}

void ByteQueue::moveFront(std::size_t n, ByteQueue& into) {
  n = std::min(n, _size);
  while (n > 0) {
    Chunk& first = _chunks.front();
    if (n < first.size()) {
      // Both queues keep the block: `into` its front part (never written, as the rest of
      // the block is still this queue's), this queue the rest.
      into._chunks.push_back(Chunk{first.storage, first.begin, first.begin + n, false});
      into._size += n;
      first.begin += n;
      _size -= n;
      return;
    }
    n -= first.size();
    _size -= first.size();
    into._size += first.size();
    into._chunks.push_back(std::move(first));
    _chunks.pop_front();
  }
}

}  // namespace korvel::netstack
