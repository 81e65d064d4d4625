#pragma once

#include "lib/netstack/buffer/byte_view.h"
#include "lib/netstack/ip/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvel::netstack {

// The fixed 40-byte IPv6 header (RFC 8200).
struct Ipv6Header {
  std::uint8_t trafficClass = 0;
  std::uint32_t flowLabel = 0;
  std::uint16_t payloadLength = 0;
  std::uint8_t nextHeader = 0;
  std::uint8_t hopLimit = 0;
  IpAddress source;
  IpAddress destination;
};

// Parses the fixed header: version 6, at least 40 bytes, payload length not past the bytes
// received (a zero payload length, the jumbogram form, is refused). Else nothing.
std::optional<Ipv6Header> parseIpv6Header(ByteView packet);

// Writes the fixed header into the first 40 bytes of `out`.
void writeIpv6Header(std::span<std::byte> out, const Ipv6Header& header);

}  // namespace korvel::netstack
