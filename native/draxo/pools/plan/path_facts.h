#pragma once

// The facts of the physical path that a carrier plan is built from, read from the machine's
// interfaces at the start: whether the path has IPv4, whether it has global IPv6, and an
// identity of the current network ("v6:" and the sorted global IPv6 /64 prefixes) that keys
// the family cache. Interfaces named like tunnels never count as the physical path.

#include "lib/runtime/result.h"
#include "native/draxo/netplatform/interface_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::pools {

using interfaceListing = runtime::Result<std::vector<netplatform::NetInterface>>;

// Names beginning (case-sensitively) with utun, tun, tap, wg, ipsec, ppp or korvel.
bool tunnelInterfaceName(std::string_view name);
// A global unicast IPv6 address (not IPv4 or IPv4-mapped, not unspecified, loopback,
// multicast or link-local) outside the unique-local range fc00::/7.
bool addressCountsAsIPv6(std::string_view address);

// The path facts of one listing. A failed listing has no IPv6, does have IPv4 (so that no
// family is taken out for want of facts) and no prefixes.
bool pathHasIPv6In(const interfaceListing& listing);
bool pathHasIPv4In(const interfaceListing& listing);
std::vector<std::string> globalIPv6PrefixesIn(const interfaceListing& listing);
std::string networkIdentityOf(const std::vector<std::string>& prefixes);

// The same, read from the machine now.
bool pathHasIPv6();
bool pathHasIPv4();
std::vector<std::string> globalIPv6Prefixes();
std::string networkIdentity();

// All facts of one reading, as a plan takes them.
struct pathFacts {
  bool hasIPv6 = false;
  bool hasIPv4 = true;
  std::string identity = "v6:";
};
pathFacts pathFactsOf(const interfaceListing& listing);
pathFacts readPathFacts();

}  // namespace korvel::core::pools
