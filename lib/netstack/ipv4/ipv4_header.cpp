#include "lib/netstack/ipv4/ipv4_header.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"

namespace korvel::netstack {

std::optional<Ipv4Header> parseIpv4Header(ByteView packet) {
  if (!packet.has(0, kIpv4MinHeader)) return std::nullopt;
  const std::uint8_t versionIhl = packet.u8(0);
  if ((versionIhl >> 4) != 4) return std::nullopt;
  Ipv4Header header;
  header.headerLength = static_cast<std::size_t>(versionIhl & 0x0f) * 4;
  if (header.headerLength < kIpv4MinHeader || !packet.has(0, header.headerLength)) return std::nullopt;
  header.totalLength = packet.u16(2);
  if (header.totalLength < header.headerLength || header.totalLength > packet.size()) return std::nullopt;
  if (internetChecksum(packet.bytes().first(header.headerLength)) != 0) return std::nullopt;
  header.tos = packet.u8(1);
  header.identification = packet.u16(4);
  const std::uint16_t flagsOffset = packet.u16(6);
  if (flagsOffset & 0x8000) return std::nullopt;  // the reserved flag must be zero
  header.dontFragment = (flagsOffset & 0x4000) != 0;
  header.moreFragments = (flagsOffset & 0x2000) != 0;
  header.fragmentOffset = static_cast<std::uint16_t>((flagsOffset & 0x1fff) * 8);
  header.ttl = packet.u8(8);
  header.protocol = packet.u8(9);
  header.source = IpAddress::fromV4Bytes(packet.bytes().subspan(12).first<4>());
  header.destination = IpAddress::fromV4Bytes(packet.bytes().subspan(16).first<4>());
  return header;
}

void writeIpv4Header(std::span<std::byte> out, const Ipv4Header& header) {
  store8(out, 0, 0x45);
  store8(out, 1, header.tos);
  store16(out, 2, header.totalLength);
  store16(out, 4, header.identification);
  std::uint16_t flagsOffset = static_cast<std::uint16_t>((header.fragmentOffset / 8) & 0x1fff);
  if (header.dontFragment) flagsOffset |= 0x4000;
  if (header.moreFragments) flagsOffset |= 0x2000;
  store16(out, 6, flagsOffset);
  store8(out, 8, header.ttl);
  store8(out, 9, header.protocol);
  store16(out, 10, 0);
  for (std::size_t i = 0; i < 4; ++i) {
    out[12 + i] = header.source.bytes()[i];
    out[16 + i] = header.destination.bytes()[i];
  }
  store16(out, 10, internetChecksum(out.first(kIpv4MinHeader)));
}

}  // namespace korvel::netstack
