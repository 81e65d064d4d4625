#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/ip/network_packet.h"
#include "lib/netstack/ip/reassembler.h"
#include "lib/netstack/counters/counters.h"
#include "lib/netstack/transport/outbound_transport.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvel::netstack {

// The IPv6 network protocol: checks inbound packets, walks their extension headers,
// reassembles fragments, and builds outbound packets with a fragment header when they are
// longer than the MTU. A delivered NetworkPacket's network header is the fixed header
// (its next header and payload length rewritten to the transport's) followed by the
// extension headers before the transport. Not thread-safe (the stack's strand).
class Ipv6Layer {
 public:
  Ipv6Layer(ReassemblyOptions reassembly, StackCounters& counters);

  std::optional<NetworkPacket> receive(PacketBuffer packet, time::MonoTime now);

  // The packets of one outbound datagram, each at most `mtu` bytes (at least 1280 is
  // assumed of any IPv6 link); `identification` goes into the fragment headers.
  runtime::Result<std::vector<PacketBuffer>> send(OutboundTransport datagram, std::size_t mtu,
                                                  std::uint32_t identification);

  Reassembler& reassembler() { return _reassembler; }

 private:
  StackCounters& _counters;
  Reassembler _reassembler;
};

}  // namespace korvel::netstack
