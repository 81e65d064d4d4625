#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/tcp/connection.h"

namespace korvel::netstack::tcp {

// The opening SYN of flow `id` as its application sent it: an IP packet from the flow's
// remote side (the application's socket) to its local side (the destination), carrying the
// SYN's sequence number, window and options, with both checksums filled in. Another stack
// that takes it in sees the same connection request.
PacketBuffer applicationSynPacket(const TransportEndpointId& id, const SynInfo& syn);

}  // namespace korvel::netstack::tcp
