#include "lib/netstack/tcp/syn_packet.h"

#include "lib/netstack/buffer/byte_view.h"
#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/stack/application_packet.h"
#include "lib/netstack/tcp/segment.h"

#include <utility>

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
  return applicationPacket(id, kProtocolTcp, std::move(packet));
}

}  // namespace korvel::netstack::tcp
