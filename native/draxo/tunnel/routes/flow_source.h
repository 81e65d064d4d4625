#pragma once

// The socket pair of one flow as the owner look-up sees it: the program's own socket
// (source) and the destination it addressed, IPv4-mapped addresses in IPv4 form.

#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/transport_endpoint_id.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvel::core::tunnel {

struct FlowSource {
  bool udp = false;
  netstack::IpAddress source;
  std::uint16_t sourcePort = 0;
  netstack::IpAddress destination;
  std::uint16_t destinationPort = 0;

  friend bool operator==(const FlowSource&, const FlowSource&) = default;
};

struct FlowSourceHash {
  std::size_t operator()(const FlowSource& s) const;
};

// The flow source of a packet-stack flow: the endpoint's remote side is the program's
// socket, its local side the destination. Nothing when either address is unset.
std::optional<FlowSource> flowSourceOf(const netstack::TransportEndpointId& id, bool udp);

}  // namespace korvel::core::tunnel
