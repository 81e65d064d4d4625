#pragma once

#include "lib/netstack/buffer/block_pool.h"
#include "lib/netstack/buffer/byte_view.h"
#include "lib/netstack/buffer/packet_offload.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korvel::netstack {

// A stretch of a block that a packet shares with the block's owner (PacketBuffer::
// appendShared).
struct SharedBytes {
  std::shared_ptr<const PooledBlock> block;
  std::span<const std::byte> bytes;
};

// What is known of the transport checksum of an inbound packet. The link's receive
// offload (segment_coalescer.h) sums the segments it inspects and records the verdict
// here, so that the transport does not sum the same bytes again; whoever changes the
// transport bytes of a marked packet resets it to unchecked.
enum class TransportChecksum : std::uint8_t {
  unchecked,  // nobody has summed it yet: the transport verifies it
  verified,   // summed and right
  failed,     // summed and wrong: the transport drops the packet as malformed
  partial,    // left open by a sender that offloads it (PacketOffload::needsChecksum): the
              // bytes never crossed a wire, there is no whole sum to verify
};

// The bytes of one packet, owned, contiguous, with spare room in front ("headroom") so that
// each layer on the way out can prepend its header without moving the payload: a transport
// reserves kHeadroom, writes its header and payload, and the IP layer prepends its header.
//
// Move-only, so that no packet is copied by accident; clone() copies on purpose. The bytes
// are never cleared behind the caller's back: copyOf() and uninitialized() write each byte
// once, zeroed() and prepend() clear on purpose.
//
// A packet may end in bytes it shares instead of owning them (appendShared(): a TCP send
// queue's payload, which the device then copies straight from the queue's blocks). head()
// is what the packet owns, in front of them, and sharedTail() the shared stretches in
// order. Whoever asks for bytes() gets the whole packet in one piece: the shared bytes are
// copied in behind the head first, so a reader that knows nothing of them reads them
// right, at the cost of the copy that sharing saves.
class PacketBuffer {
 public:
  // Room for every header the stack prepends below a transport: an IPv6 header (40) plus a
  // fragment header (8), rounded up; an IPv4 header without options needs only 20.
  static constexpr std::size_t kHeadroom = 64;

  PacketBuffer() = default;
  PacketBuffer(PacketBuffer&& other) noexcept { *this = std::move(other); }
  PacketBuffer& operator=(PacketBuffer&& other) noexcept;
  PacketBuffer(const PacketBuffer&) = delete;
  PacketBuffer& operator=(const PacketBuffer&) = delete;

  // A copy of `bytes` with `headroom` free bytes in front.
  static PacketBuffer copyOf(std::span<const std::byte> bytes, std::size_t headroom = 0);
  // `size` zero bytes with `headroom` free bytes in front.
  static PacketBuffer zeroed(std::size_t size, std::size_t headroom = 0);
  // `size` bytes of undefined content with `headroom` free bytes in front, for a caller
  // that writes every one of them.
  static PacketBuffer uninitialized(std::size_t size, std::size_t headroom = 0);

  PacketBuffer clone() const;

  std::size_t size() const { return headSize() + _sharedSize; }
  bool empty() const { return size() == 0; }
  std::size_t headroom() const { return _begin; }
  // Bytes held, headroom and spare capacity included (what memory accounting charges);
  // shared bytes are their owner's.
  std::size_t footprint() const { return _storage.capacity(); }

  // The whole packet in one piece (a shared tail is copied in first).
  std::span<std::byte> bytes() {
    own();
    return head();
  }
  std::span<const std::byte> bytes() const {
    own();
    return head();
  }
  ByteView view() const { return ByteView(bytes()); }

  // The bytes the packet owns: all of them unless it ends in shared ones.
  std::span<std::byte> head() { return {_storage.get() + _begin, headSize()}; }
  std::span<const std::byte> head() const { return {_storage.get() + _begin, headSize()}; }
  // The shared stretches that follow head(), in order; empty unless appendShared().
  std::span<const SharedBytes> sharedTail() const { return _shared; }
  // Ends the packet with `bytes`, which lie in `block`, without copying them: the packet
  // keeps the block until it is gone or copies them in. Nobody may write those bytes while
  // the packet lives.
  void appendShared(std::shared_ptr<const PooledBlock> block, std::span<const std::byte> bytes);

  // Grows the packet at the front by n bytes (zeroed) and answers them. Uses the headroom
  // when it suffices, otherwise moves the bytes into a larger buffer. An open checksum's
  // start (offload()) moves with the bytes. A shared tail stays shared.
  std::span<std::byte> prepend(std::size_t n);
  // Grows the packet at the back by the given bytes (the room grows geometrically, so
  // appending piece by piece copies each byte a bounded number of times).
  void append(std::span<const std::byte> data);
  // Makes room for the packet to grow to `size` bytes without moving again.
  void reserve(std::size_t size) { reserve(size, _begin); }
  // The same; a packet that must move for it keeps only `headroom` bytes in front, so
  // that its block is no larger than the room needs (an inbound packet grown to the
  // largest IP packet then fits a 64 KiB block, not one of twice that).
  void reserve(std::size_t size, std::size_t headroom);
  // The changes below and release() / takeStorage() copy a shared tail in first.
  // Drops n bytes at the front (they become headroom); n larger than size() empties it.
  void trimFront(std::size_t n);
  // Cuts the packet to `newSize` bytes when it is longer.
  void truncate(std::size_t newSize);

  // The bytes as a vector (copied); the buffer is left empty.
  std::vector<std::byte> release();
  // The block the bytes lie in, handed over without a copy (spans of bytes() stay valid
  // for as long as the block lives); the buffer is left empty.
  PooledBlock takeStorage();

  TransportChecksum transportChecksum() const { return _checksum; }
  void setTransportChecksum(TransportChecksum state) { _checksum = state; }

  // The packet's segmentation and checksum offload facts (packet_offload.h); plain unless
  // an offloading link or device set them.
  const PacketOffload& offload() const { return _offload; }
  void setOffload(const PacketOffload& offload) { _offload = offload; }

 private:
  static PacketBuffer allocate(std::size_t capacity, std::size_t begin, std::size_t end);
  std::size_t headSize() const { return _end - _begin; }
  // Moves the owned bytes into storage of `capacity` bytes, `headroom` free in front.
  void regrow(std::size_t capacity, std::size_t headroom) const;
  // Copies a shared tail in behind the head. Const, and the storage mutable, because a
  // reader's bytes() must see the whole packet too; a packet has one user at a time.
  void own() const;

  mutable PooledBlock _storage;
  mutable std::size_t _begin = 0;
  mutable std::size_t _end = 0;
  mutable std::vector<SharedBytes> _shared;
  mutable std::size_t _sharedSize = 0;
  TransportChecksum _checksum = TransportChecksum::unchecked;
  PacketOffload _offload;
};

}  // namespace korvel::netstack
