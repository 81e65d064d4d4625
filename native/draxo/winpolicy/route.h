#pragma once

#include <cstdint>

namespace korvel::core::winpolicy {

// One IPv4 default route as the physical protector sees it: the route row joined with its
// interface's entry and type.
struct Route {
  std::uint64_t InterfaceLUID = 0;
  std::uint32_t InterfaceIndex = 0;
  std::uint8_t PrefixLength = 0;  // 0 for every record a default-route read yields
  std::uint32_t RouteMetric = 0;  // the route's own metric
  std::uint32_t IfaceMetric = 0;  // the IPv4 interface metric
  bool Connected = false;         // the interface reports itself connected
  bool HasGateway = false;        // the next hop is a real address, not 0.0.0.0
  bool IsTunnel = false;          // a virtual or tunnel type of interface
};

}  // namespace korvel::core::winpolicy
