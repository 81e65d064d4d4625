#pragma once

#include "lib/netstack/buffer/byte_view.h"
#include "lib/netstack/ip/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvel::netstack {

// The fields of an IPv4 header (RFC 791) as the stack uses them.
struct Ipv4Header {
  std::size_t headerLength = 20;  // IHL in bytes, options included
  std::uint8_t tos = 0;
  std::uint16_t totalLength = 0;
  std::uint16_t identification = 0;
  bool dontFragment = false;
  bool moreFragments = false;
  std::uint16_t fragmentOffset = 0;  // in bytes (the field times 8)
  std::uint8_t ttl = 0;
  std::uint8_t protocol = 0;
  IpAddress source;
  IpAddress destination;

  bool isFragment() const { return moreFragments || fragmentOffset != 0; }
};

// Parses and checks the header at the start of `packet`: version 4, IHL at least 5 and
// inside the packet, total length covering the header and not past the bytes received
// (trailing link padding is allowed), header checksum right. Anything else gives nothing.
std::optional<Ipv4Header> parseIpv4Header(ByteView packet);

// Writes a 20-byte header without options (headerLength is ignored) with its checksum
// into the first 20 bytes of `out`.
void writeIpv4Header(std::span<std::byte> out, const Ipv4Header& header);

}  // namespace korvel::netstack
