// Golden table of the simulated machine's route choice: the longest prefix, then route
// metric plus interface metric, then table order; interfaces that are down or not bound to
// the family carry no route.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/iphelper/route_choice.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {
namespace {

using netstack::IpAddress;

IpAddress ip(const char* text) { return *IpAddress::parse(text); }

struct RouteLine {
  const char* interface;  // "eth" (metric 25), "wifi" (metric 50), "tun" (metric 5), "down" (metric 1, down)
  const char* prefix;     // "a.b.c.d/n"
  const char* nextHop;    // "" for on-link
  std::uint32_t metric;
};

struct ChoiceCase {
  const char* name;
  std::vector<RouteLine> routes;  // created in this order
  const char* destination;
  int winner;  // index into routes, -1: no route (1231)
};

class RouteChoice : public ::testing::Test {
 protected:
  RouteChoice() : host(clock), port(makeSimIpHelperPort(host)) {
    auto& sim = host.facet<SimIpHelper>();
    luids["eth"] = sim.addInterface({.alias = "Ethernet", .ipv4Metric = 25});
    luids["wifi"] = sim.addInterface({.alias = "Wi-Fi", .type = InterfaceType::wireless, .ipv4Metric = 50});
    luids["tun"] = sim.addInterface({.alias = "KorvelVPN DRAXO", .type = InterfaceType::propVirtual, .ipv4Metric = 5});
    luids["down"] = sim.addInterface({.alias = "Cable unplugged", .up = false, .ipv4Metric = 1});
    luids["v6only"] = sim.addInterface({.alias = "IPv6 only", .ipv4Metric = 1, .ipv4 = false});
  }

  RouteRow row(const RouteLine& line) {
    const std::string text = line.prefix;
    const auto slash = text.find('/');
    RouteRow route;
    route.luid = luids.at(line.interface);
    route.destination = {ip(text.substr(0, slash).c_str()), static_cast<std::uint8_t>(std::stoi(text.substr(slash + 1)))};
    route.nextHop = *line.nextHop ? ip(line.nextHop) : IpAddress::any(route.destination.address.version());
    route.metric = line.metric;
    return route;
  }

  time::VirtualClock clock;
  SimHost host;
  std::unique_ptr<IpHelperPort> port;
  std::map<std::string, InterfaceLuid> luids;
};

TEST_F(RouteChoice, GoldenTable) {
  const std::vector<ChoiceCase> cases = {
      {"the one default route", {{"eth", "0.0.0.0/0", "192.168.1.1", 0}}, "1.1.1.1", 0},
      {"split halves win over the default by prefix length",
       {{"eth", "0.0.0.0/0", "192.168.1.1", 0}, {"tun", "0.0.0.0/1", "", 1000}, {"tun", "128.0.0.0/1", "", 1000}},
       "1.1.1.1", 1},
      {"the upper half holds 203.0.113.9",
       {{"eth", "0.0.0.0/0", "192.168.1.1", 0}, {"tun", "0.0.0.0/1", "", 1}, {"tun", "128.0.0.0/1", "", 1}},
       "203.0.113.9", 2},
      {"a host route beats the split halves",
       {{"tun", "0.0.0.0/1", "", 1}, {"tun", "128.0.0.0/1", "", 1}, {"eth", "198.51.100.7/32", "192.168.1.1", 500}},
       "198.51.100.7", 2},
      {"equal prefixes: route plus interface metric decides",
       {{"wifi", "0.0.0.0/0", "10.1.0.1", 0}, {"eth", "0.0.0.0/0", "192.168.1.1", 20}},
       "8.8.8.8", 1},  // 0 + 50 against 20 + 25
      {"the interface metric can outweigh a lower route metric",
       {{"eth", "0.0.0.0/0", "192.168.1.1", 30}, {"tun", "0.0.0.0/0", "", 45}},
       "8.8.8.8", 1},  // 30 + 25 against 45 + 5
      {"equal cost: the first in table order",
       {{"wifi", "0.0.0.0/0", "10.1.0.1", 0}, {"eth", "0.0.0.0/0", "192.168.1.1", 25}},
       "8.8.8.8", 0},  // 0 + 50 against 25 + 25
      {"equal cost on one interface: the first in table order",
       {{"eth", "0.0.0.0/0", "192.168.1.254", 5}, {"eth", "0.0.0.0/0", "192.168.1.1", 5}},
       "8.8.8.8", 0},
      {"a down interface carries no route",
       {{"down", "0.0.0.0/1", "", 0}, {"eth", "0.0.0.0/0", "192.168.1.1", 100}},
       "1.1.1.1", 1},
      {"costs saturate instead of wrapping",
       {{"eth", "0.0.0.0/0", "192.168.1.1", 0xFFFFFFF0u}, {"wifi", "0.0.0.0/0", "10.1.0.1", 0xFFFFFFFFu}},
       "1.1.1.1", 0},  // both sums saturate: a tie, so the first wins
      {"a private range kept on another VPN",
       {{"tun", "0.0.0.0/1", "", 1}, {"wifi", "10.0.0.0/8", "10.1.0.1", 1}},
       "10.20.30.40", 1},
      {"no route holds the destination",
       {{"eth", "192.168.1.0/24", "", 256}},
       "1.1.1.1", -1},
      {"only routes of a down interface", {{"down", "0.0.0.0/0", "192.168.9.1", 0}}, "1.1.1.1", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a machine of its own routes: clear the table first.
    for (const auto& existing : port->routeTable(IpFamily::ipv4).value) {
      if (existing.protocol == RouteProtocol::netmgmt) {
        ASSERT_EQ(port->deleteRoute(existing), 0u);
      }
    }
    for (const auto& line : c.routes) ASSERT_EQ(port->createRoute(row(line)), 0u) << line.prefix;
    const auto best = port->bestRoute(ip(c.destination));
    const auto index = port->bestInterface(ip(c.destination));
    if (c.winner < 0) {
      EXPECT_EQ(best.error, code(Win32Error::networkUnreachable));
      EXPECT_EQ(index.error, code(Win32Error::networkUnreachable));
      continue;
    }
    ASSERT_EQ(best.error, 0u);
    const auto expected = row(c.routes[static_cast<std::size_t>(c.winner)]);
    EXPECT_EQ(best.value.route.luid, expected.luid);
    EXPECT_EQ(best.value.route.destination, expected.destination);
    EXPECT_EQ(best.value.route.nextHop, expected.nextHop);
    ASSERT_EQ(index.error, 0u);
    EXPECT_EQ(index.value, port->luidToIndex(expected.luid).value);
  }
}

TEST_F(RouteChoice, AnInterfaceNotBoundToTheFamilyTakesNoRoute) {
  // The IPv6-only interface cannot hold an IPv4 route at all.
  EXPECT_EQ(port->createRoute(row({"v6only", "0.0.0.0/0", "", 0})), code(Win32Error::notFound));
  auto& sim = host.facet<SimIpHelper>();
  ASSERT_EQ(port->createRoute(row({"tun", "0.0.0.0/0", "", 0})), 0u);
  ASSERT_EQ(port->createRoute(row({"eth", "0.0.0.0/0", "192.168.1.1", 100})), 0u);
  EXPECT_EQ(port->bestRoute(ip("1.1.1.1")).value.route.luid, luids["tun"]);
  // The tunnel's IPv4 side goes away: its route stays in the table but no longer counts.
  sim.setFamilyBound(luids["tun"], IpFamily::ipv4, false);
  EXPECT_EQ(port->bestRoute(ip("1.1.1.1")).value.route.luid, luids["eth"]);
}

TEST_F(RouteChoice, TheSourceIsTheChosenInterfacesAddress) {
  ASSERT_EQ(port->createUnicastAddress({.luid = luids["eth"], .address = ip("192.168.1.20"), .onLinkPrefixLength = 24}), 0u);
  ASSERT_EQ(port->createRoute(row({"eth", "0.0.0.0/0", "192.168.1.1", 0})), 0u);
  const auto best = port->bestRoute(ip("9.9.9.9"));
  ASSERT_EQ(best.error, 0u);
  EXPECT_EQ(best.value.source, ip("192.168.1.20"));
  // The address's own subnet route is on-link and wins for its neighbours.
  const auto neighbour = port->bestRoute(ip("192.168.1.77"));
  EXPECT_TRUE(neighbour.value.route.onLink());
  EXPECT_EQ(neighbour.value.route.destination.length, 24);
}

TEST_F(RouteChoice, AnIpv6BlackholeOnLoopbackTakesEveryIpv6Destination) {
  auto& sim = host.facet<SimIpHelper>();
  EXPECT_EQ(port->bestRoute(ip("2001:db8::1")).error, code(Win32Error::networkUnreachable));
  const RouteRow blackhole{sim.loopbackLuid(), 0, {ip("::"), 0}, ip("::"), 1, RouteProtocol::netmgmt};
  ASSERT_EQ(port->createRoute(blackhole), 0u);
  const auto best = port->bestRoute(ip("2001:db8::1"));
  ASSERT_EQ(best.error, 0u);
  EXPECT_EQ(best.value.route.luid, sim.loopbackLuid());
  EXPECT_EQ(best.value.source, ip("::1"));
  EXPECT_EQ(port->bestInterface(ip("2001:db8::1")).value, 1u);
  // IPv4 is untouched by it.
  EXPECT_EQ(port->bestRoute(ip("1.1.1.1")).error, code(Win32Error::networkUnreachable));
}

TEST(SaturatingMetricSum, StopsAtTheLargestValue) {
  EXPECT_EQ(saturatingMetricSum(1, 2), 3u);
  EXPECT_EQ(saturatingMetricSum(UINT32_MAX, 0), UINT32_MAX);
  EXPECT_EQ(saturatingMetricSum(UINT32_MAX - 1, 5), UINT32_MAX);
}

}  // namespace
}  // namespace korvel::platform::win::sim
