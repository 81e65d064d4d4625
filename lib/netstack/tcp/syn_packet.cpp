#include "lib/netstack/tcp/syn_packet.h"

#include "lib/netstack/buffer/byte_view.h"
#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/ipv6/ipv6_header.h"
#include "lib/netstack/tcp/segment.h"

namespace korvel::netstack::tcp {

PacketBuffer applicationSynPacket(const TransportEndpointId& id, const SynInfo& syn) {
  TcpHeader header;
  header.sourcePort = id.remotePort;
  header.destinationPort = id.localPort;
  header.seq = syn.seq;
  header.flags = flag::syn;
  header.window = syn.window;
  PacketBuffer packet = buildSegment(header, syn.options, {});
  auto segment = packet.bytes();
  store16(segment, kChecksumOffset,
          transportChecksum(id.remoteAddress, id.localAddress, kProtocolTcp, segment));
  const auto length = packet.size();
  if (id.isV6()) {
    Ipv6Header ip;
    ip.payloadLength = static_cast<std::uint16_t>(length);
    ip.nextHeader = kProtocolTcp;
    ip.hopLimit = kDefaultTtl;
    ip.source = id.remoteAddress;
    ip.destination = id.localAddress;
    writeIpv6Header(packet.prepend(kIpv6Header), ip);
  } else {
    Ipv4Header ip;
    ip.totalLength = static_cast<std::uint16_t>(kIpv4MinHeader + length);
    ip.dontFragment = true;
    ip.ttl = kDefaultTtl;
    ip.protocol = kProtocolTcp;
    ip.source = id.remoteAddress;
    ip.destination = id.localAddress;
    writeIpv4Header(packet.prepend(kIpv4MinHeader), ip);
  }
  return packet;
}

}  // namespace korvel::netstack::tcp
