#pragma once

#include "lib/netstack/buffer/byte_view.h"
#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/ip/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvel::netstack {

inline constexpr std::size_t kUdpHeader = 8;

// A UDP header (RFC 768).
struct UdpHeader {
  std::uint16_t sourcePort = 0;
  std::uint16_t destinationPort = 0;
  std::uint16_t length = 0;  // header and data
  std::uint16_t checksum = 0;
};

// Parses the header at the start of `segment`: at least 8 bytes, a length field of at
// least 8 that does not reach past the segment (trailing bytes beyond it are ignored).
std::optional<UdpHeader> parseUdpHeader(ByteView segment);

// Checks the checksum of a datagram (header and data, exactly `length` bytes). A zero
// checksum means "none" over IPv4 and is accepted there; over IPv6 it is invalid.
bool udpChecksumValid(const IpAddress& source, const IpAddress& destination, std::span<const std::byte> datagram);

// Builds a datagram (header with checksum, then payload) with PacketBuffer::kHeadroom in
// front, for Stack::sendTransport.
PacketBuffer buildUdpDatagram(const IpAddress& source, std::uint16_t sourcePort, const IpAddress& destination,
                              std::uint16_t destinationPort, std::span<const std::byte> payload);

}  // namespace korvel::netstack
