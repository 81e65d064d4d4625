#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/protocol_numbers.h"

#include <cstdint>

namespace korvel::netstack {

// One transport segment or datagram handed down to the IP layer: the transport header
// (checksum already filled in, over the pseudo-header of these addresses) and its
// payload. Build it with PacketBuffer::kHeadroom free in front so that the IP header goes
// in without a copy.
struct OutboundTransport {
  IpAddress source;       // the address the stack answers from (the flow's local address)
  IpAddress destination;  // the application
  std::uint8_t protocol = 0;
  PacketBuffer payload;
  std::uint8_t ttl = kDefaultTtl;
  std::uint8_t trafficClass = 0;
  // IPv4 only: set DF and refuse (rather than fragment) a datagram larger than the MTU.
  bool dontFragment = false;
};

}  // namespace korvel::netstack
