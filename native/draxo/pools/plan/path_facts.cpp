#include "native/draxo/pools/plan/path_facts.h"

#include <algorithm>
#include <array>

namespace korvel::core::pools {
namespace {

using netplatform::NetInterface;

bool physical(const NetInterface& nic) { return nic.up && !tunnelInterfaceName(nic.name); }

bool counts(const netstack::IpAddress& a) {
  if (!a.isV6() || a.unmapped().isV4()) return false;
  if (a.isUnspecified() || a.isLoopback() || a.isMulticast() || a.isLinkLocal()) return false;
  return (static_cast<unsigned>(a.bytes()[0]) & 0xfe) != 0xfc;
}

netstack::IpAddress first64(const netstack::IpAddress& a) {
  std::array<std::byte, 16> bytes{};
  std::copy_n(a.bytes().begin(), 8, bytes.begin());
  return netstack::IpAddress::fromV6Bytes(bytes);
}

}  // namespace

bool tunnelInterfaceName(std::string_view name) {
  for (std::string_view prefix : {"utun", "tun", "tap", "wg", "ipsec", "ppp", "korvel"}) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

bool addressCountsAsIPv6(std::string_view address) {
  const auto parsed = netstack::IpAddress::parseIgnoringZone(address);
  return parsed && counts(*parsed);
}

bool pathHasIPv6In(const interfaceListing& listing) {
  if (!listing) return false;
  for (const NetInterface& nic : *listing) {
    if (!physical(nic)) continue;
    for (const auto& a : nic.addresses) {
      if (counts(a.address)) return true;
    }
  }
  return false;
}

bool pathHasIPv4In(const interfaceListing& listing) {
  if (!listing) return true;
  for (const NetInterface& nic : *listing) {
    if (!physical(nic) || nic.loopback) continue;
    for (const auto& a : nic.addresses) {
      const netstack::IpAddress v4 = a.address.unmapped();
      if (v4.isV4() && !v4.isLoopback() && !v4.isLinkLocal()) return true;
    }
  }
  return false;
}

std::vector<std::string> globalIPv6PrefixesIn(const interfaceListing& listing) {
  std::vector<std::string> prefixes;
  if (!listing) return prefixes;
  for (const NetInterface& nic : *listing) {
    if (!physical(nic)) continue;
    for (const auto& a : nic.addresses) {
      if (counts(a.address)) prefixes.push_back(first64(a.address).toString());
    }
  }
  std::sort(prefixes.begin(), prefixes.end());
  return prefixes;
}

std::string networkIdentityOf(const std::vector<std::string>& prefixes) {
  std::string identity = "v6:";
  for (std::size_t i = 0; i < prefixes.size(); ++i) {
    if (i > 0) identity += ",";
    identity += prefixes[i];
  }
  return identity;
}

bool pathHasIPv6() { return pathHasIPv6In(netplatform::listInterfaces()); }
bool pathHasIPv4() { return pathHasIPv4In(netplatform::listInterfaces()); }
std::vector<std::string> globalIPv6Prefixes() { return globalIPv6PrefixesIn(netplatform::listInterfaces()); }
std::string networkIdentity() { return networkIdentityOf(globalIPv6Prefixes()); }

pathFacts pathFactsOf(const interfaceListing& listing) {
  return pathFacts{pathHasIPv6In(listing), pathHasIPv4In(listing), networkIdentityOf(globalIPv6PrefixesIn(listing))};
}

pathFacts readPathFacts() { return pathFactsOf(netplatform::listInterfaces()); }

}  // namespace korvel::core::pools
