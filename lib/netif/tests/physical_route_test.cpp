// The physical-route rule over routing tables: which default route the tunnel's own traffic
// leaves by, and which it must never take.

#include "lib/netif/physical_route.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace korvel::netif {
namespace {

// A default route with a gateway over an up Ethernet interface.
RouteFacts physical(std::uint32_t index, std::uint32_t routeMetric, std::uint32_t interfaceMetric) {
  return {.interfaceIndex = index,
          .hasGateway = true,
          .routeMetric = routeMetric,
          .interfaceMetric = interfaceMetric,
          .up = true};
}

RouteFacts tunnel(std::uint32_t index, bool gateway) {
  RouteFacts r = physical(index, 0, 0);
  r.tunnel = true;
  r.hasGateway = gateway;
  return r;
}

RouteFacts with(RouteFacts r, auto change) {
  change(r);
  return r;
}

struct Case {
  std::string name;
  std::vector<RouteFacts> routes;
  std::optional<std::size_t> want;  // index into routes
};

std::vector<Case> cases() {
  const auto ours = [](RouteFacts& r) { r.ours = true; };
  const auto down = [](RouteFacts& r) { r.up = false; };
  const auto onLink = [](RouteFacts& r) { r.hasGateway = false; };
  const auto v6 = [](RouteFacts& r) { r.family = netstack::IpVersion::v6; };
  constexpr auto max = std::numeric_limits<std::uint32_t>::max();
  return {
      {"empty_table", {}, std::nullopt},
      // Another VPN's adapter, cheaper than the real network, with a gateway or on-link.
      {"tunnel_with_lower_metric_loses", {tunnel(3, true), physical(7, 50, 25)}, 1},
      {"on_link_tunnel_with_lower_metric_loses", {tunnel(3, false), physical(7, 50, 25)}, 1},
      {"on_link_tunnel_alone_is_none", {tunnel(3, false)}, std::nullopt},
      {"tunnel_with_gateway_alone_is_taken", {tunnel(3, true)}, 0},
      // This product's own adapter as a default route, with a gateway and the lowest metric.
      {"own_adapter_default_loses", {with(physical(10, 0, 0), ours), physical(7, 50, 25)}, 1},
      {"own_adapter_alone_is_none", {with(physical(10, 0, 0), ours)}, std::nullopt},
      {"own_non_tunnel_adapter_is_none_too", {with(with(physical(10, 0, 0), ours), onLink)}, std::nullopt},
      // Two physical defaults: the smaller route plus interface metric, whichever comes first.
      {"two_physical_cheaper_second", {physical(11, 25, 30), physical(12, 10, 25)}, 1},
      {"two_physical_cheaper_first", {physical(12, 10, 25), physical(11, 25, 30)}, 0},
      {"equal_cost_smaller_index", {physical(12, 20, 15), physical(8, 15, 20)}, 1},
      {"equal_cost_and_index_table_order", {physical(8, 20, 15), physical(8, 15, 20)}, 0},
      {"gateway_before_cheaper_on_link", {with(physical(4, 0, 0), onLink), physical(6, 90, 90)}, 1},
      {"on_link_physical_alone_is_taken", {with(physical(4, 0, 0), onLink)}, 0},
      // A down interface keeps its route in the table but carries nothing.
      {"down_interface_loses", {with(physical(4, 0, 0), down), physical(6, 90, 90)}, 1},
      {"down_interface_alone_is_none", {with(physical(4, 0, 0), down)}, std::nullopt},
      // Only IPv4 default routes count.
      {"ipv6_only_is_none", {with(physical(4, 0, 0), v6), with(physical(6, 5, 5), v6)}, std::nullopt},
      {"ipv6_default_beside_ipv4", {with(physical(4, 0, 0), v6), physical(6, 90, 90)}, 1},
      {"non_default_never", {with(physical(4, 0, 0), [](RouteFacts& r) { r.prefixLength = 1; })}, std::nullopt},
      {"loopback_never", {with(physical(1, 0, 0), [](RouteFacts& r) { r.loopback = true; })}, std::nullopt},
      {"zero_index_never", {physical(0, 0, 0)}, std::nullopt},
      // Summed in 64 bits: a wrapped sum would make the dearest route look cheapest.
      {"metric_sum_does_not_wrap", {physical(2, max, max), physical(5, max, 0)}, 1},
  };
}

class PhysicalRouteTest : public ::testing::TestWithParam<Case> {};

TEST_P(PhysicalRouteTest, ChoosesThePhysicalDefault) {
  const auto& c = GetParam();
  EXPECT_EQ(choosePhysicalRoute(c.routes), c.want);
}

INSTANTIATE_TEST_SUITE_P(Tables, PhysicalRouteTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(CarriesOwnNetwork, OnlyUpInterfacesOfANetworkOfTheirOwnThatAreNotOurs) {
  EXPECT_TRUE(carriesOwnNetwork(InterfaceType::ethernet, true, false));
  EXPECT_TRUE(carriesOwnNetwork(InterfaceType::wireless, true, false));
  EXPECT_TRUE(carriesOwnNetwork(InterfaceType::ppp, true, false));
  EXPECT_FALSE(carriesOwnNetwork(InterfaceType::ethernet, false, false));
  EXPECT_FALSE(carriesOwnNetwork(InterfaceType::ethernet, true, true));
  EXPECT_FALSE(carriesOwnNetwork(InterfaceType::softwareLoopback, true, false));
  EXPECT_FALSE(carriesOwnNetwork(InterfaceType::propVirtual, true, false));
  EXPECT_FALSE(carriesOwnNetwork(InterfaceType::tunnel, true, false));
}

}  // namespace
}  // namespace korvel::netif
