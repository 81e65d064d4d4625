#pragma once

// The node answers ICMP echo flows itself: each datagram of such a flow is one echo
// request (ICMP header and data), each answer one echo reply.

#include "lib/crypto/bytes.h"

#include <optional>

namespace korvel::testing::draxo_node {

// The reply to an ICMPv4 (type 8) or ICMPv6 (type 128) echo request: the same message
// with the reply type (0 or 129) and its checksum adjusted for the changed type, so a
// checksum that was right (the ICMPv6 one over its pseudo-header too) stays right.
// Nothing for anything but a well-formed echo request of that family.
std::optional<crypto::Bytes> echoReply(crypto::ByteView request, bool ipv6);

}  // namespace korvel::testing::draxo_node
