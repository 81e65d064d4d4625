#pragma once

#include "lib/netstack/ip/network_packet.h"
#include "lib/netstack/transport/outbound_transport.h"
#include "lib/netstack/transport/transport_protocol.h"

#include <cstdint>
#include <optional>

namespace korvel::netstack {

// ICMPv4 (RFC 792) and ICMPv6 (RFC 4443) types the stack reads or writes.
inline constexpr std::uint8_t kIcmpV4EchoReply = 0;
inline constexpr std::uint8_t kIcmpV4DestinationUnreachable = 3;
inline constexpr std::uint8_t kIcmpV4SourceQuench = 4;
inline constexpr std::uint8_t kIcmpV4Redirect = 5;
inline constexpr std::uint8_t kIcmpV4EchoRequest = 8;
inline constexpr std::uint8_t kIcmpV4TimeExceeded = 11;
inline constexpr std::uint8_t kIcmpV4ParameterProblem = 12;
inline constexpr std::uint8_t kIcmpV6DestinationUnreachable = 1;
inline constexpr std::uint8_t kIcmpV6PacketTooBig = 2;
inline constexpr std::uint8_t kIcmpV6TimeExceeded = 3;
inline constexpr std::uint8_t kIcmpV6ParameterProblem = 4;
inline constexpr std::uint8_t kIcmpV6EchoRequest = 128;
inline constexpr std::uint8_t kIcmpV6EchoReply = 129;

// The errors the stack itself sends.
enum class IcmpErrorKind {
  portUnreachable,      // a datagram to a port nobody took
  protocolUnreachable,  // a transport protocol the stack lacks
  fragmentationNeeded,  // IPv4 fragmentation needed / IPv6 packet too big, with the MTU
};

// True when the packet's ICMP message has a valid checksum (and is at least 8 bytes).
bool icmpChecksumValid(const NetworkPacket& packet);
// An echo request (type 8 or 128) of either version.
bool isEchoRequest(const NetworkPacket& packet);
// An ICMP error message (no error may be sent about one).
bool isIcmpError(const NetworkPacket& packet);

// Decodes an ICMP error about a packet the stack sent: which transport, which addresses,
// the quoted transport header. Nothing for other messages or malformed quotes.
std::optional<ControlMessage> parseIcmpError(const NetworkPacket& packet);

// The ICMP error answering `offending`, from the address the offending packet was sent to
// (the stack plays that host) back to its source, quoting as much of it as fits in 576
// bytes (IPv4) or 1280 bytes (IPv6). Nothing when no error may be sent: the offending
// packet is an ICMP error, went to multicast or broadcast, or came from an unspecified, multicast or broadcast source.
std::optional<OutboundTransport> buildIcmpError(const NetworkPacket& offending, IcmpErrorKind kind,
                                                std::uint32_t mtu);

}  // namespace korvel::netstack
