#pragma once

// The rows of the IP helper's tables: interfaces, per-family IP interface settings, routes,
// unicast addresses and the adapter list. Only the fields the runner reads or writes; an
// all-zero next hop of a route's family means on-link.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/netstack/ip/ip_address.h"
#include "platform/win/iphelper/interface_identity.h"
#include "platform/win/iphelper/ip_prefix.h"

namespace korvel::platform::win {

enum class IpFamily { ipv4, ipv6 };

constexpr netstack::IpVersion versionOf(IpFamily family) {
  return family == IpFamily::ipv4 ? netstack::IpVersion::v4 : netstack::IpVersion::v6;
}
inline IpFamily familyOf(const netstack::IpAddress& address) {
  return address.isV4() ? IpFamily::ipv4 : IpFamily::ipv6;
}

// One entry of the interface table.
struct InterfaceRow {
  InterfaceLuid luid = 0;
  InterfaceIndex index = 0;
  InterfaceGuid guid;
  std::string alias;        // the friendly name ("Ethernet", "KorvelVPN DRAXO"), UTF-8
  std::string description;  // the adapter's description, UTF-8
  InterfaceType type = InterfaceType::other;
  bool operUp = false;      // operational status up
  std::uint32_t mtu = 0;
};

// An interface's settings for one IP family.
struct IpInterfaceRow {
  InterfaceLuid luid = 0;
  InterfaceIndex index = 0;
  IpFamily family = IpFamily::ipv4;
  std::uint32_t metric = 0;  // added to a route's metric when routes are compared
  bool useAutomaticMetric = true;
  std::uint32_t mtu = 0;
  std::uint8_t sitePrefixLength = 0;
  bool connected = false;
};

// How a route came to be.
enum class RouteProtocol : std::uint32_t {
  other = 1,
  local = 2,    // made by the system for an address or an interface
  netmgmt = 3,  // made by a program (every route the runner makes)
};

// One route. Its key is the interface, the destination and the next hop; the index is
// filled in when the table is read and ignored when a route is created or deleted. The
// next hop starts as 0.0.0.0: an IPv6 route names "::" (or its gateway) itself.
struct RouteRow {
  InterfaceLuid luid = 0;
  InterfaceIndex index = 0;
  IpPrefix destination;
  netstack::IpAddress nextHop;  // 0.0.0.0 or :: for on-link
  std::uint32_t metric = 0;
  RouteProtocol protocol = RouteProtocol::netmgmt;
  bool onLink() const { return nextHop.isUnspecified(); }
};

// A route chosen for a destination, and the source address that goes with it (the
// unspecified address when the interface has none of that family).
struct BestRoute {
  RouteRow route;
  netstack::IpAddress source;
};

enum class DadState : std::uint32_t { invalid = 0, tentative = 1, duplicate = 2, deprecated = 3, preferred = 4 };

struct UnicastAddressRow {
  InterfaceLuid luid = 0;
  InterfaceIndex index = 0;
  netstack::IpAddress address;
  std::uint8_t onLinkPrefixLength = 0;
  DadState dadState = DadState::preferred;
};

struct AdapterUnicastAddress {
  netstack::IpAddress address;
  std::uint8_t prefixLength = 0;
};

// One adapter of the adapter list, with its unicast addresses, DNS servers and DNS suffixes.
struct AdapterEntry {
  InterfaceLuid luid = 0;
  InterfaceIndex index = 0;
  std::string friendlyName;
  std::string description;
  InterfaceType type = InterfaceType::other;
  bool operUp = false;
  std::vector<AdapterUnicastAddress> unicastAddresses;
  std::vector<netstack::IpAddress> dnsServers;
  // The connection-specific DNS suffix and the adapter's DNS suffix list, as the system
  // reports them (not checked or normalised).
  std::string dnsSuffix;
  std::vector<std::string> dnsSuffixList;
};

}  // namespace korvel::platform::win
