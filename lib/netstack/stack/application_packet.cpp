#include "lib/netstack/stack/application_packet.h"

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/ipv6/ipv6_header.h"

namespace korvel::netstack {

PacketBuffer applicationPacket(const TransportEndpointId& id, std::uint8_t protocol, PacketBuffer transport) {
  const auto length = transport.size();
  if (id.isV6()) {
    Ipv6Header ip;
    ip.payloadLength = static_cast<std::uint16_t>(length);
    ip.nextHeader = protocol;
    ip.hopLimit = kDefaultTtl;
    ip.source = id.remoteAddress;
    ip.destination = id.localAddress;
    writeIpv6Header(transport.prepend(kIpv6Header), ip);
  } else {
    Ipv4Header ip;
    ip.totalLength = static_cast<std::uint16_t>(kIpv4MinHeader + length);
    ip.dontFragment = true;
    ip.ttl = kDefaultTtl;
    ip.protocol = protocol;
    ip.source = id.remoteAddress;
    ip.destination = id.localAddress;
    writeIpv4Header(transport.prepend(kIpv4MinHeader), ip);
  }
  return transport;
}

}  // namespace korvel::netstack
