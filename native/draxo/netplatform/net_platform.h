#pragma once

// NetPlatform: what the tunnel core reads of the machine's network and processes. Two
// implementations: SimNetPlatform (in memory, set by tests) and LinuxNetPlatform.
// Everything is read fresh on each call; callers memoise.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/netif/interface_type.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "native/draxo/appowner/source.h"

namespace korvel::core::netplatform {

// Interface types (IANA ifType numbers, lib/netif's table) that the physical choice tells
// apart.
inline constexpr std::uint32_t ifTypeEthernet = static_cast<std::uint32_t>(netif::InterfaceType::ethernet);
inline constexpr std::uint32_t ifTypeLoopback = static_cast<std::uint32_t>(netif::InterfaceType::softwareLoopback);
inline constexpr std::uint32_t ifTypePropVirtual = static_cast<std::uint32_t>(netif::InterfaceType::propVirtual);
inline constexpr std::uint32_t ifTypeTunnel = static_cast<std::uint32_t>(netif::InterfaceType::tunnel);

// One IPv4 route of the main table.
struct RouteRow {
  std::uint64_t interfaceLuid = 0;
  std::uint32_t interfaceIndex = 0;
  std::uint8_t prefixLength = 0;
  std::uint32_t metric = 0;
  netstack::IpAddress nextHop;  // 0.0.0.0: on-link
};

// The IPv4 facts of an interface.
struct InterfaceFacts {
  std::uint64_t luid = 0;
  std::uint32_t metric = 0;   // the IPv4 interface metric (0 where the system has none)
  bool connected = false;
  // The interface's type; empty when the interface row could not be read.
  std::optional<std::uint32_t> type;
};

// One adapter's DNS settings.
struct AdapterRecord {
  std::uint32_t index = 0;
  std::uint64_t luid = 0;
  // Raw server addresses in the adapter's order: 4 or 16 bytes, empty for an entry of
  // another family.
  std::vector<std::vector<std::byte>> dnsServers;
  std::string dnsSuffix;                // the connection-specific suffix; may be empty
  std::vector<std::string> searchList;  // the adapter's suffix search list
};

class NetPlatform : public appowner::Source, public appowner::Starts {
 public:
  // The IPv4 main routing table, in the system's order (not only default routes).
  virtual runtime::Result<std::vector<RouteRow>> ipv4Routes() = 0;
  virtual runtime::Result<InterfaceFacts> interfaceFacts(std::uint32_t index) = 0;
  // Every adapter with its DNS settings, in the system's order.
  virtual runtime::Result<std::vector<AdapterRecord>> adapters() = 0;
  // A string value under the machine's registry root; nothing when absent or not a string.
  virtual std::optional<std::string> registryString(std::string_view path, std::string_view name) = 0;
  // Pins a socket (IPv4 or IPv6, not yet connected) to one interface.
  virtual runtime::Error bindToInterface(int fd, std::uint32_t index) = 0;
  // Gives a socket the program's mark (netif::kProgramSocketMark), by which the runner's
  // filter rules let the program's own traffic through. Needs the right to change the
  // network (root); without it the socket stays unmarked and the error says so.
  virtual runtime::Error markProgramSocket(int fd) = 0;
  // The interface the system's best route to a destination leaves through.
  virtual runtime::Result<std::uint32_t> bestInterface(const netstack::IpAddress& destination) = 0;

  // appowner::Source and appowner::Starts: Sockets(), ImagePath(pid), Started(pid).
};

}  // namespace korvel::core::netplatform
