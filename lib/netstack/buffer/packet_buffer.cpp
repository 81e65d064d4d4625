#include "lib/netstack/buffer/packet_buffer.h"

#include <algorithm>
#include <cstring>

namespace korvel::netstack {

PacketBuffer PacketBuffer::copyOf(std::span<const std::byte> bytes, std::size_t headroom) {
  PacketBuffer buffer;
  buffer._storage.resize(headroom + bytes.size());
  if (!bytes.empty()) std::memcpy(buffer._storage.data() + headroom, bytes.data(), bytes.size());
  buffer._begin = headroom;
  buffer._end = headroom + bytes.size();
  return buffer;
}

PacketBuffer PacketBuffer::zeroed(std::size_t size, std::size_t headroom) {
  PacketBuffer buffer;
  buffer._storage.resize(headroom + size);
  buffer._begin = headroom;
  buffer._end = headroom + size;
  return buffer;
}

PacketBuffer PacketBuffer::adopt(std::vector<std::byte> storage) {
  PacketBuffer buffer;
  buffer._end = storage.size();
  buffer._storage = std::move(storage);
  return buffer;
}

std::span<std::byte> PacketBuffer::prepend(std::size_t n) {
  if (n > _begin) {
    // Not enough headroom: move into a buffer with the usual headroom in front again.
    std::vector<std::byte> grown(kHeadroom + n + size());
    if (!empty()) std::memcpy(grown.data() + kHeadroom + n, _storage.data() + _begin, size());
    const std::size_t length = size();
    _storage = std::move(grown);
    _begin = kHeadroom + n;
    _end = _begin + length;
  }
  _begin -= n;
  std::fill_n(_storage.data() + _begin, n, std::byte{0});
  return {_storage.data() + _begin, n};
}

void PacketBuffer::append(std::span<const std::byte> data) {
  if (data.empty()) return;
  if (_end + data.size() > _storage.size()) _storage.resize(_end + data.size());
  std::memcpy(_storage.data() + _end, data.data(), data.size());
  _end += data.size();
}

void PacketBuffer::trimFront(std::size_t n) { _begin += std::min(n, size()); }

void PacketBuffer::truncate(std::size_t newSize) {
  if (newSize < size()) _end = _begin + newSize;
}

std::vector<std::byte> PacketBuffer::release() {
  std::vector<std::byte> out;
  if (_begin == 0) {
    _storage.resize(_end);
    out = std::move(_storage);
  } else {
    out.assign(_storage.begin() + static_cast<std::ptrdiff_t>(_begin),
               _storage.begin() + static_cast<std::ptrdiff_t>(_end));
  }
  _storage = {};
  _begin = _end = 0;
  return out;
}

}  // namespace korvel::netstack
