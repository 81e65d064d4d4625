#include "windows/vpn_bridge/routes/default_gateway.h"

#include <gtest/gtest.h>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/routes/ipv6_blackhole.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"

namespace korvel::runner::routes {
namespace {

using testing::ipOf;
using testing::SimNetwork;
using Lines = std::vector<std::string>;
namespace pw = platform::win;
using pw::Win32Error;

TEST(DefaultGateway, TheCheapestGatewayRouteIsTheAnswer) {
  SimNetwork net;
  net.addEthernet();
  net.addAdapter({.alias = "Wi-Fi", .ipv4Metric = 50}, "192.168.2.20", "192.168.2.1");
  std::string gateway = "stale";
  EXPECT_EQ(FindDefaultGateway(*net.ip, *net.registry, gateway), 0u);
  EXPECT_EQ(gateway, "192.168.1.1");
  EXPECT_EQ(DetectDefaultGatewayText(*net.ip, *net.registry), "192.168.1.1");

  std::uint32_t status = 99;
  EXPECT_EQ(DetectDefaultGateway(*net.ip, *net.registry, &status, [] { return true; }), "");
  EXPECT_EQ(status, kGatewayCancelled);
  int checks = 0;
  EXPECT_EQ(DetectDefaultGateway(*net.ip, *net.registry, &status, [&] { return ++checks > 1; }), "");
  EXPECT_EQ(status, kGatewayCancelled);  // cancelled while it looked
  net.sim.failNext(pw::sim::IpHelperCall::routeTable, code(Win32Error::genFailure));
  EXPECT_EQ(DetectDefaultGateway(*net.ip, *net.registry, &status), "");
  EXPECT_EQ(status, kGatewayTableUnreadable);
  EXPECT_EQ(DetectDefaultGateway(*net.ip, *net.registry, &status), "192.168.1.1");
  EXPECT_EQ(status, kGatewayDone);
}

TEST(DefaultGateway, ALostDefaultRouteComesBackFromTheRegistry) {
  SimNetwork net;
  // Static gateways (with junk the reader drops), a DHCP one, and interfaces that never count.
  net.addAdapter({.alias = "Ethernet", .ipv4Metric = 25, .defaultGateway = {"", " 0.0.0.0", "192.168.1.1 \t"}},
                 "192.168.1.20");
  net.addAdapter({.alias = "Wi-Fi", .ipv4Metric = 10, .dhcpDefaultGateway = "10.0.0.1"}, "10.0.0.20");
  net.addAdapter({.alias = "Unplugged", .up = false, .dhcpDefaultGateway = "172.16.0.1"});
  net.addAdapter({.alias = "KorvelVPN", .type = pw::InterfaceType::propVirtual, .dhcpDefaultGateway = "10.9.0.1"});
  net.addAdapter({.alias = "Teredo", .type = pw::InterfaceType::tunnel, .dhcpDefaultGateway = "10.7.0.1"});

  std::string gateway;
  EXPECT_EQ(FindDefaultGateway(*net.ip, *net.registry, gateway), 0u);
  EXPECT_EQ(gateway, "10.0.0.1");  // the restored interface of the lowest metric
  EXPECT_EQ(net.routeLines(),
            (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0", "Wi-Fi 0.0.0.0/0 via 10.0.0.1 metric 0"}));
  // With a default route in place there is nothing to restore.
  EXPECT_FALSE(RestoreMissingDefaultGatewayRoutes(*net.ip, *net.registry, &gateway));
  EXPECT_EQ(gateway, "");
}

TEST(DefaultGateway, RegistryGatewayValuesOfOtherTypesOrWithoutAnAddressAreEmpty) {
  SimNetwork net;
  net.simRegistry.setDword(pw::RegistryHive::localMachine, "K", "DefaultGateway", 1);
  net.simRegistry.setString(pw::RegistryHive::localMachine, "K", "Dhcp", "gateway.local");
  net.simRegistry.setMultiString(pw::RegistryHive::localMachine, "K", "Multi",
                                 {"1.2.3",
                                  "10.\xC2\xA0"
                                  "0.0.1"});
  EXPECT_EQ(ReadRegistryGateway(*net.registry, "K", "DefaultGateway"), "");
  EXPECT_EQ(ReadRegistryGateway(*net.registry, "K", "Dhcp"), "");
  EXPECT_EQ(ReadRegistryGateway(*net.registry, "K", "Multi"), "10.0.0.1");  // non-ASCII dropped
  EXPECT_EQ(ReadRegistryGateway(*net.registry, "K", "Missing"), "");
}

TEST(Ipv6Blackhole, TheBridgeRemovesOnlyWhatItInstalled) {
  SimNetwork net;
  const auto loopback = net.sim.loopbackLuid();
  auto blackholeRoutes = [&] { return net.routeLines(pw::IpFamily::ipv6); };

  Ipv6Blackhole outsideTool;
  EXPECT_TRUE(outsideTool.BlockIpv6ViaLoopback(*net.ip));
  EXPECT_TRUE(outsideTool.ipv6BlackholeSet);
  EXPECT_EQ(blackholeRoutes(), (Lines{"Loopback Pseudo-Interface 1 ::/0 on-link metric 1"}));
  EXPECT_TRUE(outsideTool.BlockIpv6ViaLoopback(*net.ip));  // set already

  // The Draxo path finds the route there already: not its own, so it stays on disconnect.
  Ipv6Blackhole draxo;
  EXPECT_TRUE(draxo.BlockIpv6ViaLoopback(*net.ip, [] { return false; }));
  EXPECT_FALSE(draxo.ipv6BlackholeSet);
  EXPECT_EQ(draxo.ipv6BlackholeInterface, loopback);
  EXPECT_TRUE(draxo.RemoveIpv6Blackhole(*net.ip));
  EXPECT_EQ(blackholeRoutes().size(), 1u);
  EXPECT_FALSE(draxo.BlockIpv6ViaLoopback(*net.ip, [] { return true; }));  // cancelled

  EXPECT_TRUE(outsideTool.RemoveIpv6Blackhole(*net.ip));
  EXPECT_FALSE(outsideTool.ipv6BlackholeSet);
  EXPECT_TRUE(blackholeRoutes().empty());

  EXPECT_TRUE(draxo.BlockIpv6ViaLoopback(*net.ip, [] { return false; }));
  EXPECT_TRUE(draxo.ipv6BlackholeSet);  // made by this call
  net.sim.failNext(pw::sim::IpHelperCall::conversion, code(Win32Error::notFound));
  EXPECT_FALSE(draxo.RemoveIpv6Blackhole(*net.ip));  // the interface cannot be read: kept
  EXPECT_TRUE(draxo.ipv6BlackholeSet);
  EXPECT_TRUE(draxo.RemoveIpv6Blackhole(*net.ip));
  EXPECT_EQ(draxo.ipv6BlackholeInterface, 0u);
  EXPECT_TRUE(blackholeRoutes().empty());
}

}  // namespace
}  // namespace korvel::runner::routes
