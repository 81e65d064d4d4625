#include "lib/rtnl/link_type.h"

#include <linux/if_arp.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace korvel::rtnl {

namespace {

constexpr std::array<std::string_view, 2> kVirtualKinds = {"tun", "wireguard"};
constexpr std::array<std::string_view, 11> kTunnelKinds = {"ipip", "gre",    "gretap", "erspan", "sit",      "ip6tnl",
                                                           "vti",  "vti6",   "ip6gre", "ip6gretap", "ip6erspan"};

template <std::size_t N>
bool oneOf(std::string_view kind, const std::array<std::string_view, N>& kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

netif::InterfaceType interfaceTypeOf(const Link& link) {
  using netif::InterfaceType;
  if (link.loopback() || link.arpType == ARPHRD_LOOPBACK) return InterfaceType::softwareLoopback;
  if (oneOf(link.kind, kVirtualKinds) || link.arpType == ARPHRD_NONE) return InterfaceType::propVirtual;
  if (oneOf(link.kind, kTunnelKinds)) return InterfaceType::tunnel;
  switch (link.arpType) {
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_SIT: return InterfaceType::tunnel;
    case ARPHRD_PPP: return InterfaceType::ppp;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP: return InterfaceType::wireless;
    case ARPHRD_ETHER: return InterfaceType::ethernet;
    default: return InterfaceType::other;
  }
}

}  // namespace korvel::rtnl
