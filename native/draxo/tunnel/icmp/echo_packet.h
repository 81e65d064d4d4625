#pragma once

// Reading echo requests out of the adapter's IP packets and building the reply packets
// that go back into it.

#include "lib/netstack/ip/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvel::core::tunnel {

// Longest echo message relayed (bytes after the IP header).
inline constexpr std::size_t kIcmpMaxPayload = 1232;

// One echo request to relay: the message is the ICMP header and data, inside the packet.
struct EchoRequest {
  netstack::IpAddress source;
  netstack::IpAddress destination;
  std::uint16_t id = 0;
  bool v6 = false;
  std::span<const std::byte> message;
};

// The echo request in `packet`, or nothing when the packet is no relayable echo request:
// not IPv4 or IPv6, an IPv4 fragment or options cut short, an IPv6 extension header, not
// type 8 / 128 with code 0, a destination that is not global unicast (unspecified,
// loopback, multicast, link-local, the IPv4 broadcast), or a message past kIcmpMaxPayload.
std::optional<EchoRequest> parseEchoRequest(std::span<const std::byte> packet);

// Whether an echo to `destination` leaves through the tunnel.
bool relayableDestination(const netstack::IpAddress& destination);

// The reply packet carrying `message` (an echo reply read from the carrier) from `peer` to
// `local`, with TTL / hop limit 64 and fresh checksums; nothing when the message is shorter
// than 8 bytes or not an echo reply of the flow's version.
std::optional<std::vector<std::byte>> buildEchoReply(bool v6, const netstack::IpAddress& local,
                                                     const netstack::IpAddress& peer,
                                                     std::span<const std::byte> message);

// The ICMPv6 checksum of `message` (its checksum field taken as zero) from `source` to
// `destination`.
std::uint16_t checksumPseudoV6(const netstack::IpAddress& source, const netstack::IpAddress& destination,
                               std::span<const std::byte> message);

}  // namespace korvel::core::tunnel
