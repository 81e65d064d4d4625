#pragma once

// The datagrams of a SOCKS5 UDP association: each one between the client and the proxy's
// relay carries a header before its payload, {0, 0, fragment, type, address, port}, naming
// the destination on the way out and the source on the way back. The adapter sends only
// whole datagrams (fragment 0) and takes only those back.
//
//   relay->write(socks5UdpDatagram(destination, payload));
//   if (auto packet = parseSocks5UdpDatagram(received)) app->write(packet->payload);

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "tools/proxy_engines/socks5_connect.h"

namespace korvel::tools::proxy_engines {

// The header's longest form (an IPv6 address).
inline constexpr std::size_t kSocksUdpHeaderMax = 4 + 16 + 2;

std::vector<std::byte> socks5UdpDatagram(const SocksDestination& destination, std::span<const std::byte> payload);

struct SocksUdpPacket {
  SocksDestination source;
  // Inside the parsed datagram.
  std::span<const std::byte> payload;
};

// nullopt for a datagram shorter than its header, a fragment, or a source given by name or
// of an unknown type.
std::optional<SocksUdpPacket> parseSocks5UdpDatagram(std::span<const std::byte> datagram);

}  // namespace korvel::tools::proxy_engines
