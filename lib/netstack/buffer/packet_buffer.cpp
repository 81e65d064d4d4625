#include "lib/netstack/buffer/packet_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvel::netstack {

PacketBuffer& PacketBuffer::operator=(PacketBuffer&& other) noexcept {
  if (this == &other) return *this;
  _storage = std::move(other._storage);
  _begin = std::exchange(other._begin, 0);
  _end = std::exchange(other._end, 0);
  _shared = std::exchange(other._shared, {});
  _sharedSize = std::exchange(other._sharedSize, 0);
  _checksum = std::exchange(other._checksum, TransportChecksum::unchecked);
  _offload = std::exchange(other._offload, PacketOffload{});
  return *this;
}

PacketBuffer PacketBuffer::allocate(std::size_t capacity, std::size_t begin, std::size_t end) {
  PacketBuffer buffer;
  buffer._storage = PooledBlock::allocate(capacity);
  buffer._begin = begin;
  buffer._end = end;
  return buffer;
}

PacketBuffer PacketBuffer::copyOf(std::span<const std::byte> bytes, std::size_t headroom) {
  PacketBuffer buffer = allocate(headroom + bytes.size(), headroom, headroom + bytes.size());
  if (!bytes.empty()) std::memcpy(buffer._storage.get() + headroom, bytes.data(), bytes.size());
  return buffer;
}

PacketBuffer PacketBuffer::zeroed(std::size_t size, std::size_t headroom) {
  PacketBuffer buffer = allocate(headroom + size, headroom, headroom + size);
  if (size > 0) std::memset(buffer._storage.get() + headroom, 0, size);
  return buffer;
}

PacketBuffer PacketBuffer::uninitialized(std::size_t size, std::size_t headroom) {
  return allocate(headroom + size, headroom, headroom + size);
}

PacketBuffer PacketBuffer::clone() const {
  PacketBuffer copy = copyOf(bytes(), headroom());
  copy._checksum = _checksum;
  copy._offload = _offload;
  return copy;
}

void PacketBuffer::appendShared(std::shared_ptr<const PooledBlock> block, std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  _sharedSize += bytes.size();
  _shared.push_back({std::move(block), bytes});
}

void PacketBuffer::own() const {
  if (_shared.empty()) return;
  if (_end + _sharedSize > _storage.capacity()) regrow(_begin + headSize() + _sharedSize, _begin);
  for (const SharedBytes& piece : _shared) {
    std::memcpy(_storage.get() + _end, piece.bytes.data(), piece.bytes.size());
    _end += piece.bytes.size();
  }
  _shared.clear();
  _sharedSize = 0;
}

void PacketBuffer::regrow(std::size_t capacity, std::size_t headroom) const {
  PooledBlock grown = PooledBlock::allocate(capacity);
  const std::size_t length = headSize();
  if (length > 0) std::memcpy(grown.get() + headroom, _storage.get() + _begin, length);
  _storage = std::move(grown);
  _begin = headroom;
  _end = headroom + length;
}

std::span<std::byte> PacketBuffer::prepend(std::size_t n) {
  if (n > _begin) {
    // Not enough headroom: move into a buffer with the usual headroom in front again.
    regrow(kHeadroom + n + headSize(), kHeadroom + n);
  }
  _begin -= n;
  std::memset(_storage.get() + _begin, 0, n);
  if (_offload.needsChecksum) _offload.checksumStart = static_cast<std::uint16_t>(_offload.checksumStart + n);
  return {_storage.get() + _begin, n};
}

void PacketBuffer::reserve(std::size_t newSize, std::size_t headroom) {
  own();
  if (_begin + newSize > _storage.capacity()) regrow(headroom + newSize, headroom);
}

void PacketBuffer::append(std::span<const std::byte> data) {
  if (data.empty()) return;
  own();
  if (_end + data.size() > _storage.capacity()) regrow(std::max(_end + data.size(), 2 * _storage.capacity()), _begin);
  std::memcpy(_storage.get() + _end, data.data(), data.size());
  _end += data.size();
}

void PacketBuffer::trimFront(std::size_t n) {
  own();
  _begin += std::min(n, size());
}

void PacketBuffer::truncate(std::size_t newSize) {
  own();
  if (newSize < size()) _end = _begin + newSize;
}

std::vector<std::byte> PacketBuffer::release() {
  const auto all = bytes();
  std::vector<std::byte> out(all.begin(), all.end());
  *this = PacketBuffer();
  return out;
}

PooledBlock PacketBuffer::takeStorage() {
  own();
  PooledBlock block = std::move(_storage);
  *this = PacketBuffer();
  return block;
}

}  // namespace korvel::netstack
