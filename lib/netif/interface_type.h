#pragma once

// The interface types the interface tables report (IANA ifType numbers), and which of them
// are tunnels: adapters whose traffic rides on some other interface.
//
//   isTunnelType(InterfaceType::propVirtual);   // true: a TUN adapter, ours or another VPN's
//   isTunnelType(InterfaceType::wireless);      // false

#include <cstdint>

namespace korvel::netif {

enum class InterfaceType : std::uint32_t {
  other = 1,
  ethernet = 6,
  ppp = 23,
  softwareLoopback = 24,
  propVirtual = 53,  // virtual adapters: TUN and TAP devices, WireGuard, the adapter library's
  wireless = 71,
  tunnel = 131,  // encapsulating tunnels: GRE, SIT, IP-in-IP, IPv6-in-IPv6, VTI
};

constexpr bool isTunnelType(InterfaceType type) {
  return type == InterfaceType::propVirtual || type == InterfaceType::tunnel;
}

}  // namespace korvel::netif
