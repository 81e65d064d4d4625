#include <gtest/gtest.h>

#include "platform/win/errors/win32_error.h"
#include "platform/win/names/sim_host_names.h"
#include "windows/vpn_bridge/routes/adapter_setup.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/route_text.h"
#include "windows/vpn_bridge/routes/server_address.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"

namespace korvel::runner::routes {
namespace {

using testing::ipOf;
using testing::SimNetwork;
using Lines = std::vector<std::string>;
namespace pw = platform::win;
using pw::Win32Error;

TEST(RouteText, PrefixesNeedALengthInRange) {
  struct Case {
    const char* text;
    bool v6;
    bool ok;
  };
  const Case cases[] = {
      {"10.0.0.0/8", false, true},   {"0.0.0.0/0", false, true},    {"128.0.0.0/1", false, true},
      {"10.0.0.0", false, false},    {"10.0.0.0/33", false, false}, {"10.0.0.0/-1", false, false},
      {"10.0.0.0/8x", false, false}, {"1.2.3/8", false, false},     {"", false, false},
      {"::/0", false, false},        {"::/0", true, true},          {"2001:db8::/129", true, false},
      {"10.0.0.0/8", true, false},
  };
  for (const auto& c : cases) {
    const auto parsed = c.v6 ? ParseIpv6Prefix(c.text) : ParseIpv4Prefix(c.text);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text << (c.v6 ? " as IPv6" : " as IPv4");
  }
  EXPECT_FALSE(FillIpv4RouteRow(1, "10.0.0.0/8", "gateway"));
  const auto row = FillIpv4RouteRow(7, "10.0.0.0/8", "");
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->onLink());
  EXPECT_EQ(row->protocol, pw::RouteProtocol::netmgmt);
}

class RoutesTest : public ::testing::Test {
 protected:
  SimNetwork net;
  pw::InterfaceLuid eth = net.addEthernet();
  pw::InterfaceLuid tun = net.addAdapter({.alias = "KorvelVPN",
                                          .description = "WireGuard Tunnel",
                                          .type = pw::InterfaceType::propVirtual,
                                          .ipv4Metric = 5},
                                         "10.8.0.2");
};

TEST_F(RoutesTest, AddAndDeleteAreRepeatable) {
  bool created = false;
  EXPECT_EQ(AddInterfaceRoute(*net.ip, tun, "0.0.0.0/1", "", 1, &created), 0u);
  EXPECT_TRUE(created);
  EXPECT_EQ(AddInterfaceRoute(*net.ip, tun, "0.0.0.0/1", "", 1, &created), 0u);  // there already
  EXPECT_FALSE(created);
  EXPECT_EQ(AddInterfaceRoute(*net.ip, tun, "128.0.0.0", "", 1, &created), code(Win32Error::invalidParameter));
  // The server's host route follows the best route to the gateway: the Ethernet adapter.
  EXPECT_EQ(AddRouteViaGateway(*net.ip, "203.0.113.7/32", "192.168.1.1", 0), 0u);
  // No usable gateway: the physical default-route interface.
  EXPECT_EQ(AddRouteViaGateway(*net.ip, "198.51.100.9/32", "", 0), 0u);
  EXPECT_EQ(AddIpv6InterfaceRoute(*net.ip, tun, "::/0", 3), 0u);
  EXPECT_EQ(net.routeLines(),
            (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0", "KorvelVPN 0.0.0.0/1 on-link metric 1",
                   "Ethernet 203.0.113.7/32 via 192.168.1.1 metric 0", "Ethernet 198.51.100.9/32 on-link metric 0"}));
  EXPECT_EQ(net.routeLines(pw::IpFamily::ipv6), (Lines{"KorvelVPN ::/0 on-link metric 3"}));

  EXPECT_EQ(DeleteInterfaceRoute(*net.ip, tun, "0.0.0.0/1", ""), 0u);
  EXPECT_EQ(DeleteInterfaceRoute(*net.ip, tun, "0.0.0.0/1", ""), 0u);  // gone already
  EXPECT_EQ(DeleteIpv6InterfaceRoute(*net.ip, tun, "::/0"), 0u);
  net.sim.removeInterface(tun);
  EXPECT_EQ(DeleteInterfaceRoute(*net.ip, tun, "128.0.0.0/1", ""), 0u);  // the adapter went
  DeleteRecordedRoutes(*net.ip, {{eth, "203.0.113.7/32", "192.168.1.1"}, {0, "198.51.100.9/32", ""}, {eth, "", ""}});
  EXPECT_EQ(net.routeLines(),
            (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0", "Ethernet 198.51.100.9/32 on-link metric 0"}));
}

TEST(RoutesWithoutANetwork, NoInterfaceForAGatewayRouteIs1168) {
  SimNetwork bare;  // the loopback interface only
  bare.addAdapter({.alias = "Unplugged", .up = false});
  EXPECT_EQ(AddRouteViaGateway(*bare.ip, "203.0.113.7/32", "", 0), code(Win32Error::notFound));
  EXPECT_EQ(AddRouteViaGateway(*bare.ip, "203.0.113.7/32", "10.0.0.1", 0), code(Win32Error::notFound));
}

TEST_F(RoutesTest, SweepsByPrefixNeverTakeDefaultRoutesAndTheOwnSweepKeepsOtherVpns) {
  const auto other = net.addAdapter(
      {.alias = "Corp VPN", .description = "Cisco AnyConnect Virtual Miniport", .type = pw::InterfaceType::ethernet},
      "172.20.0.5");
  const auto wintun = net.addAdapter({.alias = "wintun", .type = pw::InterfaceType::propVirtual});
  for (const auto luid : {tun, other, wintun}) {
    net.addRoute(luid, "0.0.0.0", 1);
    net.addRoute(luid, "128.0.0.0", 1);
  }
  EXPECT_EQ(DeleteRoutesByPrefix(*net.ip, "0.0.0.0/0"), code(Win32Error::invalidParameter));
  EXPECT_EQ(DeleteOwnAdapterRoutesByPrefix(*net.ip, "0.0.0.0/1"), 0u);
  EXPECT_EQ(net.routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0",
                                     "KorvelVPN 128.0.0.0/1 on-link metric 1", "Corp VPN 0.0.0.0/1 on-link metric 1",
                                     "Corp VPN 128.0.0.0/1 on-link metric 1", "wintun 128.0.0.0/1 on-link metric 1"}));
  EXPECT_EQ(DeleteRoutesByPrefix(*net.ip, "128.0.0.0/1"), 0u);
  EXPECT_EQ(net.routeLines(),
            (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0", "Corp VPN 0.0.0.0/1 on-link metric 1"}));
  net.sim.failNext(pw::sim::IpHelperCall::routeTable, code(Win32Error::genFailure));
  EXPECT_EQ(DeleteRoutesByPrefix(*net.ip, "0.0.0.0/1"), code(Win32Error::genFailure));
}

TEST_F(RoutesTest, ThePhysicalDefaultRouteInterface) {
  // The tunnel's on-link default route does not count, however cheap.
  net.addRoute(tun, "0.0.0.0", 0, "0.0.0.0", 0);
  std::string alias = "stale";
  EXPECT_EQ(FindDefaultRouteInterface(*net.ip, &alias), eth);
  EXPECT_EQ(alias, "Ethernet");

  // Equal cost (route plus interface metric): the first in table order.
  const auto wifi = net.addAdapter({.alias = "Wi-Fi", .type = pw::InterfaceType::wireless, .ipv4Metric = 20},
                                   "192.168.2.20", "192.168.2.1", 5);
  EXPECT_EQ(FindDefaultRouteInterface(*net.ip), eth);
  net.ip->deleteRoute({.luid = eth, .destination = {ipOf("0.0.0.0"), 0}, .nextHop = ipOf("192.168.1.1")});
  net.addRoute(eth, "0.0.0.0", 0, "192.168.1.1", 1);  // now the dearer one
  EXPECT_EQ(FindDefaultRouteInterface(*net.ip), wifi);

  // No default route with a gateway: the first up interface that is not a loopback.
  SimNetwork bare;
  const auto down = bare.addAdapter({.alias = "Down", .up = false});
  const auto up = bare.addAdapter({.alias = "Up"});
  EXPECT_NE(FindDefaultRouteInterface(*bare.ip), down);
  EXPECT_EQ(FindDefaultRouteInterface(*bare.ip, &alias), up);
  EXPECT_EQ(alias, "Up");
}

TEST_F(RoutesTest, InterfacesByIndexAliasOrAnsiAlias) {
  const auto accented = net.addAdapter({.alias = "R\xC3\xA9seau"});  // UTF-8 "Réseau"
  const auto index = net.ip->luidToIndex(tun).value;
  EXPECT_EQ(ResolveInterfaceLuid(*net.ip, std::to_string(index)), tun);
  EXPECT_EQ(ResolveInterfaceLuid(*net.ip, "KorvelVPN"), tun);
  EXPECT_EQ(ResolveInterfaceLuid(*net.ip, "R\xE9seau"), accented);  // the ANSI code page form
  EXPECT_EQ(ResolveInterfaceLuid(*net.ip, "R\xC3\xA9seau"), accented);
  EXPECT_EQ(ResolveInterfaceLuid(*net.ip, ""), 0u);
  EXPECT_EQ(ResolveInterfaceLuid(*net.ip, "0"), 0u);
  EXPECT_EQ(ResolveInterfaceLuid(*net.ip, "Nowhere"), 0u);
  std::string alias;
  net.ip->deleteRoute({.luid = eth, .destination = {ipOf("0.0.0.0"), 0}, .nextHop = ipOf("192.168.1.1")});
  net.addRoute(accented, "0.0.0.0", 0, "10.1.1.1", 0);
  EXPECT_EQ(FindDefaultRouteInterface(*net.ip, &alias), accented);
  EXPECT_EQ(alias, "R\xE9seau");
  EXPECT_EQ(FindLoopbackInterface(*net.ip), net.sim.loopbackLuid());
}

TEST_F(RoutesTest, TheWantedAddressBecomesTheOnlyOne) {
  net.ip->createUnicastAddress({.luid = tun, .address = ipOf("169.254.10.1"), .onLinkPrefixLength = 16});
  net.ip->deleteUnicastAddress({.luid = tun, .address = ipOf("10.8.0.2")});
  net.ip->createUnicastAddress({.luid = tun, .address = ipOf("10.8.0.2"), .onLinkPrefixLength = 24});
  EXPECT_EQ(SetInterfaceIpv4Address(*net.ip, tun, "10.8.0.2", 32), 0u);
  auto addressesOfTun = [&] {
    Lines lines;
    for (const auto& row : net.ip->unicastAddressTable(pw::IpFamily::ipv4).value) {
      if (row.luid == tun) lines.push_back(row.address.toString() + "/" + std::to_string(row.onLinkPrefixLength));
    }
    return lines;
  };
  EXPECT_EQ(addressesOfTun(), (Lines{"10.8.0.2/32"}));
  net.ip->createUnicastAddress({.luid = tun, .address = ipOf("169.254.3.3"), .onLinkPrefixLength = 16});
  EXPECT_EQ(SetInterfaceIpv4Address(*net.ip, tun, "10.8.0.2", 32), 0u);  // present: only the others go
  EXPECT_EQ(addressesOfTun(), (Lines{"10.8.0.2/32"}));
  EXPECT_EQ(SetInterfaceIpv4Address(*net.ip, tun, "10.8.0", 32), code(Win32Error::invalidParameter));

  EXPECT_EQ(SetInterfaceMtuAndMetric(*net.ip, tun, 1420, 1), 0u);
  const auto settings = net.ip->ipInterfaceEntry(tun, pw::IpFamily::ipv4).value;
  EXPECT_EQ(settings.mtu, 1420u);
  EXPECT_EQ(settings.metric, 1u);
  EXPECT_FALSE(settings.useAutomaticMetric);
}

}  // namespace
}  // namespace korvel::runner::routes

namespace korvel::runner::routes {
namespace {

TEST(ServerAddress, NamesResolveAndDottedTextsPassUnchecked) {
  testing::SimNetwork net;
  net.addEthernet();
  net.host.facet<platform::win::sim::SimHostNames>().add("vpn.example", {testing::ipOf("203.0.113.7")});
  auto names = platform::win::makeSimHostNamesPort(net.host);
  EXPECT_EQ(ResolveServerIpv4(*names, "vpn.example"), "203.0.113.7");
  EXPECT_EQ(ResolveServerIpv4(*names, "gone.example"), "");
  EXPECT_EQ(ResolveServerIpv4(*names, ""), "");
  EXPECT_EQ(ResolveServerIpv4(*names, "1.2.3"), "1.2.3");
  EXPECT_EQ(AddRouteViaGateway(*net.ip, ResolveServerIpv4(*names, "1.2.3") + "/32", "", 0),
            code(platform::win::Win32Error::invalidParameter));
  EXPECT_EQ(net.host.facet<platform::win::sim::SimHostNames>().lookups(), (Lines{"vpn.example", "gone.example"}));
}

}  // namespace
}  // namespace korvel::runner::routes
