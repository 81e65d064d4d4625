#include "lib/netstack/ipv6/ipv6_header.h"

#include "lib/netstack/ip/protocol_numbers.h"

#include <cstring>

namespace korvel::netstack {

std::optional<Ipv6Header> parseIpv6Header(ByteView packet) {
  if (!packet.has(0, kIpv6Header)) return std::nullopt;
  const std::uint32_t first = packet.u32(0);
  if ((first >> 28) != 6) return std::nullopt;
  Ipv6Header header;
  header.trafficClass = static_cast<std::uint8_t>((first >> 20) & 0xff);
  header.flowLabel = first & 0xfffff;
  header.payloadLength = packet.u16(4);
  if (header.payloadLength == 0 && packet.size() > kIpv6Header) return std::nullopt;
  if (kIpv6Header + header.payloadLength > packet.size()) return std::nullopt;
  header.nextHeader = packet.u8(6);
  header.hopLimit = packet.u8(7);
  header.source = IpAddress::fromV6Bytes(packet.bytes().subspan(8).first<16>());
  header.destination = IpAddress::fromV6Bytes(packet.bytes().subspan(24).first<16>());
  return header;
}

void writeIpv6Header(std::span<std::byte> out, const Ipv6Header& header) {
  store32(out, 0, (6u << 28) | (static_cast<std::uint32_t>(header.trafficClass) << 20) | (header.flowLabel & 0xfffff));
  store16(out, 4, header.payloadLength);
  store8(out, 6, header.nextHeader);
  store8(out, 7, header.hopLimit);
  std::memcpy(out.data() + 8, header.source.bytes().data(), 16);
  std::memcpy(out.data() + 24, header.destination.bytes().data(), 16);
}

}  // namespace korvel::netstack
