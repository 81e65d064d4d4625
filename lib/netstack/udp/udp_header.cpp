#include "lib/netstack/udp/udp_header.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"

#include <cstring>

namespace korvel::netstack {

std::optional<UdpHeader> parseUdpHeader(ByteView segment) {
  if (!segment.has(0, kUdpHeader)) return std::nullopt;
  UdpHeader header;
  header.sourcePort = segment.u16(0);
  header.destinationPort = segment.u16(2);
  header.length = segment.u16(4);
  header.checksum = segment.u16(6);
  if (header.length < kUdpHeader || header.length > segment.size()) return std::nullopt;
  return header;
}

bool udpChecksumValid(const IpAddress& source, const IpAddress& destination, std::span<const std::byte> datagram) {
  const ByteView view(datagram);
  if (view.u16(6) == 0) return source.isV4();
  return transportChecksumValid(source, destination, kProtocolUdp, datagram);
}

PacketBuffer buildUdpDatagram(const IpAddress& source, std::uint16_t sourcePort, const IpAddress& destination,
                              std::uint16_t destinationPort, std::span<const std::byte> payload) {
  PacketBuffer datagram = PacketBuffer::zeroed(kUdpHeader + payload.size(), PacketBuffer::kHeadroom);
  auto out = datagram.bytes();
  store16(out, 0, sourcePort);
  store16(out, 2, destinationPort);
  store16(out, 4, static_cast<std::uint16_t>(kUdpHeader + payload.size()));
  if (!payload.empty()) std::memcpy(out.data() + kUdpHeader, payload.data(), payload.size());
  std::uint16_t checksum = transportChecksum(source, destination, kProtocolUdp, out);
  if (checksum == 0) checksum = 0xffff;  // zero would mean "no checksum"
  store16(out, 6, checksum);
  return datagram;
}

}  // namespace korvel::netstack
