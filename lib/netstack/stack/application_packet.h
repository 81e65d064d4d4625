#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/ip/transport_endpoint_id.h"

#include <cstdint>

namespace korvel::netstack {

// An IP packet of flow `id` as its application sent it: from the flow's remote side (the
// application's socket) to its local side (the destination), with `transport` (a transport
// segment of `protocol` with its checksum filled in) behind the IP header. For a stack that
// hands what an application sent on to another stack, which takes it in as if it came then.
PacketBuffer applicationPacket(const TransportEndpointId& id, std::uint8_t protocol, PacketBuffer transport);

}  // namespace korvel::netstack
