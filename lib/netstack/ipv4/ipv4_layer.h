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

// The IPv4 network protocol: checks inbound packets, reassembles fragments, and builds
// (and fragments) outbound ones. Not thread-safe (the stack's strand).
class Ipv4Layer {
 public:
  Ipv4Layer(ReassemblyOptions reassembly, StackCounters& counters);

  // A whole received packet: the datagram for the transport when one is ready (a whole
  // packet or the last missing fragment), nothing when it was malformed, dropped or is
  // waiting for more fragments.
  std::optional<NetworkPacket> receive(PacketBuffer packet, time::MonoTime now);

  // The packets of one outbound datagram, each at most `mtu` bytes; `identification` is
  // used when it must be fragmented. Errors: invalid argument for a datagram longer than
  // IPv4 carries, or longer than the MTU with dontFragment.
  runtime::Result<std::vector<PacketBuffer>> send(OutboundTransport datagram, std::size_t mtu,
                                                  std::uint16_t identification);

  Reassembler& reassembler() { return _reassembler; }

 private:
  StackCounters& _counters;
  Reassembler _reassembler;
};

}  // namespace korvel::netstack
