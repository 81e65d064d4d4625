#pragma once

#include "lib/netstack/ip/ip_address.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel::netstack {

// The identity of one transport flow as the stack sees it. The stack answers for every
// address, so the *local* side is the destination the application addressed and the
// *remote* side is the application's own socket.
struct TransportEndpointId {
  IpAddress localAddress;
  std::uint16_t localPort = 0;
  IpAddress remoteAddress;
  std::uint16_t remotePort = 0;

  bool isV6() const { return localAddress.isV6(); }
  // The destination as "host:port", an IPv6 host in brackets ("192.0.2.7:443",
  // "[2001:db8::1]:53").
  std::string destination() const;
  // The application's side the same way.
  std::string source() const;

  std::size_t hash() const;
  friend bool operator==(const TransportEndpointId&, const TransportEndpointId&) = default;
};

struct TransportEndpointIdHash {
  std::size_t operator()(const TransportEndpointId& id) const { return id.hash(); }
};

// "host:port" with brackets around an IPv6 host.
std::string joinAddressPort(const IpAddress& address, std::uint16_t port);

}  // namespace korvel::netstack
