#pragma once

// How the IP helper names an interface: its 64-bit LUID (0 = none), its index (0 = none),
// its GUID, and its type. A LUID carries the interface type in its top 16 bits and a
// per-type number in the 24 bits below, as on Windows:
//
//   makeLuid(InterfaceType::ethernet, 1) == 0x0006000001000000
//   luidType(0x0018000000000000) == InterfaceType::softwareLoopback
//   tcpipInterfaceKey(guid)
//     // "SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{0A1B2C3D-...}"

#include <array>
#include <cstdint>
#include <string>

#include "lib/netif/interface_type.h"
#include "platform/win/net/interface_luid.h"

namespace korvel::platform::win {

using InterfaceIndex = std::uint32_t;

// IANA interface types as the interface tables report them: the one table of lib/netif.
using InterfaceType = netif::InterfaceType;

constexpr InterfaceLuid makeLuid(InterfaceType type, std::uint32_t netLuidIndex) {
  return (static_cast<InterfaceLuid>(type) << 48) | (static_cast<InterfaceLuid>(netLuidIndex & 0xFFFFFF) << 24);
}
constexpr InterfaceType luidType(InterfaceLuid luid) { return static_cast<InterfaceType>(luid >> 48); }
constexpr std::uint32_t luidNetIndex(InterfaceLuid luid) { return static_cast<std::uint32_t>((luid >> 24) & 0xFFFFFF); }

struct InterfaceGuid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};
  friend bool operator==(const InterfaceGuid&, const InterfaceGuid&) = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
std::string guidText(const InterfaceGuid& guid);

// The registry key (under HKEY_LOCAL_MACHINE) of an interface's TCP/IP parameters, where its
// static "DefaultGateway" and its "DhcpDefaultGateway" values live.
std::string tcpipInterfaceKey(const InterfaceGuid& guid);

inline constexpr const char* kDefaultGatewayValue = "DefaultGateway";
inline constexpr const char* kDhcpDefaultGatewayValue = "DhcpDefaultGateway";

}  // namespace korvel::platform::win
