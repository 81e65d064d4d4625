#pragma once

#include <cstdint>

namespace korvel::netstack {

// How a large segment is cut into packets of the link's size (segmentation offload).
enum class GsoType : std::uint8_t {
  none,   // a plain packet
  tcpV4,  // a TCP segment over IPv4 of many MSS-sized pieces
  tcpV6,  // the same over IPv6
  udp,    // many UDP datagrams of gsoSize payload bytes behind one UDP header
};

// What an offloading device (or the stack, towards one) says of a packet besides its bytes,
// as a Linux virtio-net header does: whether it is a large segment to be cut into pieces
// of `gsoSize` transport payload bytes, and whether its transport checksum is left to be
// filled in. A checksum left open ("partial") holds only the pseudo-header's folded sum;
// summing from `checksumStart` to the end of the packet, and storing the complement at
// `checksumStart + checksumOffset`, completes it. Such a packet is never verified as if
// its checksum were whole. The default is a plain packet with a whole checksum.
struct PacketOffload {
  GsoType gso = GsoType::none;
  std::uint16_t gsoSize = 0;
  bool needsChecksum = false;
  std::uint16_t checksumStart = 0;
  std::uint16_t checksumOffset = 0;

  bool plain() const { return gso == GsoType::none && !needsChecksum; }
  friend bool operator==(const PacketOffload&, const PacketOffload&) = default;
};

}  // namespace korvel::netstack
