#pragma once

#include "lib/netstack/ip/network_packet.h"

#include <functional>

namespace korvel::netstack {

// Offered every ICMPv4 and ICMPv6 packet that reaches the stack, on the stack's strand,
// before the stack looks at it itself (its ICMP checksum is not checked yet: the hook
// judges the packet on its own); true means the hook consumed it. The stack itself
// never answers an echo request: it impersonates every destination, so an answer of its
// own would report hosts reachable that may not be. Whoever relays pings does it here or
// before the stack.
using IcmpHook = std::function<bool(const NetworkPacket& packet)>;

}  // namespace korvel::netstack
