#pragma once

// Links of every kind the interface-type map tells apart, with the type each must get.
// Shared by the map's own test and by the tests of the layers that name links by it, so
// that both are held to the same table.

#include <net/if.h>
#include <linux/if_arp.h>

#include <vector>

#include "lib/netif/interface_type.h"
#include "lib/rtnl/rtnl_types.h"

namespace korvel::testing {

struct LinkTypeCase {
  const char* name;
  rtnl::Link link;
  netif::InterfaceType type;
};

inline std::vector<LinkTypeCase> linkTypeCases() {
  using netif::InterfaceType;
  constexpr unsigned up = IFF_UP | IFF_RUNNING;
  const auto link = [](const char* name, const char* kind, unsigned arpType, unsigned flags) {
    return rtnl::Link{.index = 5, .name = name, .kind = kind, .flags = flags, .arpType = arpType, .mtu = 1500};
  };
  return {
      {"loopback", link("lo", "", ARPHRD_LOOPBACK, up | IFF_LOOPBACK), InterfaceType::softwareLoopback},
      {"ethernet", link("eth0", "", ARPHRD_ETHER, up), InterfaceType::ethernet},
      {"veth", link("veth0", "veth", ARPHRD_ETHER, up), InterfaceType::ethernet},
      // A Wi-Fi station shows Ethernet framing; a raw 802.11 link does not.
      {"wifi_station", link("wlan0", "", ARPHRD_ETHER, up), InterfaceType::ethernet},
      {"wifi_raw", link("mon0", "", ARPHRD_IEEE80211_RADIOTAP, up), InterfaceType::wireless},
      {"tun", link("tun0", "tun", ARPHRD_NONE, up | IFF_POINTOPOINT), InterfaceType::propVirtual},
      {"tap", link("tap0", "tun", ARPHRD_ETHER, up), InterfaceType::propVirtual},
      {"wireguard", link("wg0", "wireguard", ARPHRD_NONE, up | IFF_POINTOPOINT), InterfaceType::propVirtual},
      {"gre", link("gre1", "gre", ARPHRD_IPGRE, up | IFF_POINTOPOINT), InterfaceType::tunnel},
      {"gre_without_kind", link("gre0", "", ARPHRD_IPGRE, up), InterfaceType::tunnel},
      {"gretap", link("gretap1", "gretap", ARPHRD_ETHER, up), InterfaceType::tunnel},
      {"ip6gre", link("ip6gre1", "ip6gre", ARPHRD_IP6GRE, up), InterfaceType::tunnel},
      {"sit", link("sit1", "sit", ARPHRD_SIT, up | IFF_POINTOPOINT), InterfaceType::tunnel},
      {"sit_without_kind", link("sit0", "", ARPHRD_SIT, up), InterfaceType::tunnel},
      {"ipip", link("ipip1", "ipip", ARPHRD_TUNNEL, up), InterfaceType::tunnel},
      {"ip6tnl", link("ip6tnl1", "ip6tnl", ARPHRD_TUNNEL6, up), InterfaceType::tunnel},
      {"ppp", link("ppp0", "", ARPHRD_PPP, up | IFF_POINTOPOINT), InterfaceType::ppp},
      {"infiniband", link("ib0", "", ARPHRD_INFINIBAND, up), InterfaceType::other},
  };
}

}  // namespace korvel::testing
