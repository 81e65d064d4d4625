#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/ip/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvel::netstack {

// One inbound IP datagram after the network layer: header checked, extension headers
// walked, fragments reassembled. This is what a transport protocol receives.
struct NetworkPacket {
  IpAddress source;       // the application's address
  IpAddress destination;  // whatever the application addressed (the stack answers for all)
  std::uint8_t protocol = 0;  // transport protocol number (after IPv6 extension headers)
  std::uint8_t ttl = 0;       // TTL or hop limit
  std::uint8_t trafficClass = 0;  // IPv4 type of service or IPv6 traffic class
  bool reassembled = false;       // it arrived in fragments
  // Whole datagram: network header (with IPv6 extension headers) then the transport part.
  PacketBuffer data;
  std::size_t networkHeaderLength = 0;

  IpVersion version() const { return source.version(); }
  std::span<const std::byte> networkHeader() const { return data.bytes().first(networkHeaderLength); }
  // Transport header and payload.
  std::span<const std::byte> transport() const { return data.bytes().subspan(networkHeaderLength); }
  ByteView transportView() const { return ByteView(transport()); }
};

}  // namespace korvel::netstack
