// The bridge's physical default route over whole machines: the interface and gateway the
// tunnel's own traffic must leave by, never another VPN's tunnel, this product's own adapter
// or an interface that is down, however cheap their default routes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/vpn_bridge/routes/default_gateway.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"

namespace korvel::runner::routes {
namespace {

using testing::SimNetwork;
namespace pw = platform::win;

// One adapter, added in table order, with its IPv4 default route via `gateway` ("" for an
// on-link one, nullptr for none) and, when asked, an IPv6 default route.
struct Adapter {
  const char* alias;
  pw::InterfaceType type = pw::InterfaceType::ethernet;
  std::uint32_t ipv4Metric = 25;
  const char* gateway = nullptr;
  std::uint32_t routeMetric = 0;
  bool up = true;
  bool ipv6Default = false;
};

struct Case {
  const char* name;
  std::vector<Adapter> adapters;
  const char* interface;  // the alias found, "" for none
  const char* gateway;    // the gateway found, "" for none
};

const Adapter kEthernet{.alias = "Ethernet", .ipv4Metric = 25, .gateway = "192.168.1.1"};

const Case kCases[] = {
    {"another_vpns_tunnel_with_a_lower_metric",
     {kEthernet, {.alias = "Corp VPN", .type = pw::InterfaceType::propVirtual, .ipv4Metric = 1, .gateway = "10.77.0.1"}},
     "Ethernet",
     "192.168.1.1"},
    {"a_gre_tunnel_first_in_the_table_at_equal_cost",
     {{.alias = "gre1", .type = pw::InterfaceType::tunnel, .gateway = "10.66.0.1"}, kEthernet},
     "Ethernet",
     "192.168.1.1"},
    {"our_own_ethernet_typed_adapter_as_the_cheapest_default",
     {{.alias = "KorvelVPN-OVPN", .ipv4Metric = 1, .gateway = "10.8.0.1"}, kEthernet},
     "Ethernet",
     "192.168.1.1"},
    {"our_draxo_adapter_on_link_default",
     {{.alias = "KorvelVPN DRAXO", .type = pw::InterfaceType::propVirtual, .ipv4Metric = 1, .gateway = ""}, kEthernet},
     "Ethernet",
     "192.168.1.1"},
    {"two_physical_defaults_the_cheaper_sum",
     {{.alias = "Ethernet", .ipv4Metric = 25, .gateway = "192.168.1.1", .routeMetric = 10},
      {.alias = "Wi-Fi", .type = pw::InterfaceType::wireless, .ipv4Metric = 20, .gateway = "192.168.2.1", .routeMetric = 5}},
     "Wi-Fi",
     "192.168.2.1"},
    {"a_down_interface_with_the_cheapest_default",
     {{.alias = "Unplugged", .ipv4Metric = 1, .gateway = "192.168.9.1", .up = false}, kEthernet},
     "Ethernet",
     "192.168.1.1"},
    {"ipv6_defaults_only_fall_back_past_our_adapter",
     {{.alias = "KorvelVPN DRAXO", .type = pw::InterfaceType::propVirtual, .ipv6Default = true},
      {.alias = "Ethernet", .ipv6Default = true}},
     "Ethernet",
     ""},
    {"ipv6_defaults_only_fall_back_past_another_tunnel",
     {{.alias = "Corp VPN", .type = pw::InterfaceType::tunnel, .ipv6Default = true},
      {.alias = "Ethernet", .ipv6Default = true}},
     "Ethernet",
     ""},
    {"tunnels_and_our_adapter_only_are_no_physical_network",
     {{.alias = "Corp VPN", .type = pw::InterfaceType::propVirtual, .ipv4Metric = 1, .gateway = ""},
      {.alias = "KorvelVPN", .ipv4Metric = 1, .gateway = "10.8.0.1"}},
     "",
     ""},
};

TEST(PhysicalRouteLookup, NeverTheTunnelNorOurAdapter) {
  for (const auto& c : kCases) {
    SimNetwork net;
    for (const auto& a : c.adapters) {
      const auto luid = net.addAdapter({.alias = a.alias, .type = a.type, .up = a.up, .ipv4Metric = a.ipv4Metric});
      if (a.gateway) net.addRoute(luid, "0.0.0.0", 0, *a.gateway ? a.gateway : "0.0.0.0", a.routeMetric);
      if (a.ipv6Default) net.addRoute(luid, "::", 0, "::", 0);
    }
    std::string alias = "stale";
    const auto luid = FindDefaultRouteInterface(*net.ip, &alias);
    EXPECT_EQ(alias, c.interface) << c.name;
    EXPECT_EQ(luid == 0, std::string(c.interface).empty()) << c.name;
    std::string gateway = "stale";
    EXPECT_EQ(FindDefaultGateway(*net.ip, *net.registry, gateway), 0u) << c.name;
    EXPECT_EQ(gateway, c.gateway) << c.name;
  }
}

}  // namespace
}  // namespace korvel::runner::routes
