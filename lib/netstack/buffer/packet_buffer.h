#pragma once

#include "lib/netstack/buffer/byte_view.h"

#include <cstddef>
#include <span>
#include <vector>

namespace korvel::netstack {

// The bytes of one packet, owned, contiguous, with spare room in front ("headroom") so that
// each layer on the way out can prepend its header without moving the payload: a transport
// reserves kHeadroom, writes its header and payload, and the IP layer prepends its header.
//
// Move-only, so that no packet is copied by accident; clone() copies on purpose.
class PacketBuffer {
 public:
  // Room for every header the stack prepends below a transport: an IPv6 header (40) plus a
  // fragment header (8), rounded up; an IPv4 header without options needs only 20.
  static constexpr std::size_t kHeadroom = 64;

  PacketBuffer() = default;
  PacketBuffer(PacketBuffer&&) noexcept = default;
  PacketBuffer& operator=(PacketBuffer&&) noexcept = default;
  PacketBuffer(const PacketBuffer&) = delete;
  PacketBuffer& operator=(const PacketBuffer&) = delete;

  // A copy of `bytes` with `headroom` free bytes in front.
  static PacketBuffer copyOf(std::span<const std::byte> bytes, std::size_t headroom = 0);
  // `size` zero bytes with `headroom` free bytes in front.
  static PacketBuffer zeroed(std::size_t size, std::size_t headroom = 0);
  // Takes the vector over without copying (no headroom).
  static PacketBuffer adopt(std::vector<std::byte> storage);

  PacketBuffer clone() const { return copyOf(bytes(), headroom()); }

  std::size_t size() const { return _end - _begin; }
  bool empty() const { return _end == _begin; }
  std::size_t headroom() const { return _begin; }
  // Bytes held, headroom and spare capacity included (what memory accounting charges).
  std::size_t footprint() const { return _storage.capacity(); }

  std::span<std::byte> bytes() { return {_storage.data() + _begin, size()}; }
  std::span<const std::byte> bytes() const { return {_storage.data() + _begin, size()}; }
  ByteView view() const { return ByteView(bytes()); }

  // Grows the packet at the front by n bytes (zeroed) and answers them. Uses the headroom
  // when it suffices, otherwise moves the bytes into a larger buffer.
  std::span<std::byte> prepend(std::size_t n);
  // Grows the packet at the back by the given bytes.
  void append(std::span<const std::byte> data);
  // Drops n bytes at the front (they become headroom); n larger than size() empties it.
  void trimFront(std::size_t n);
  // Cuts the packet to `newSize` bytes when it is longer.
  void truncate(std::size_t newSize);

  // The bytes as a vector (copied when there is headroom); the buffer is left empty.
  std::vector<std::byte> release();

 private:
  std::vector<std::byte> _storage;
  std::size_t _begin = 0;
  std::size_t _end = 0;
};

}  // namespace korvel::netstack
