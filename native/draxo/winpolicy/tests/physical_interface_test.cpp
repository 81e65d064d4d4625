#include "native/draxo/winpolicy/physical_interface.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::winpolicy {
namespace {

constexpr std::uint64_t kAdapterLuid = 0x35000000'0a000000ull;

Route ethernet(std::uint32_t index, std::uint32_t routeMetric, std::uint32_t ifaceMetric) {
  return {.InterfaceLUID = 0x0006000000000000ull | index, .InterfaceIndex = index, .RouteMetric = routeMetric,
          .IfaceMetric = ifaceMetric, .Connected = true, .HasGateway = true};
}

Route tunnel(std::uint32_t index, bool gateway) {
  Route r = ethernet(index, 1, 1);
  r.InterfaceLUID = 0x0083000000000000ull | index;
  r.IsTunnel = true;
  r.HasGateway = gateway;
  return r;
}

struct Case {
  std::string name;
  std::vector<Route> routes;
  std::uint64_t adapterLuid;
  std::optional<std::uint32_t> want;
};

class PhysicalInterfaceTest : public ::testing::TestWithParam<Case> {};

TEST_P(PhysicalInterfaceTest, ChoosesTheBestCandidate) {
  const auto& c = GetParam();
  EXPECT_EQ(PhysicalInterface(c.routes, c.adapterLuid), c.want);
}

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"no_routes", {}, kAdapterLuid, std::nullopt});
  {
    Route own = ethernet(10, 0, 0);
    own.InterfaceLUID = kAdapterLuid;
    out.push_back({"own_adapter_never_chosen_whatever_its_metric", {own, ethernet(7, 50, 50)}, kAdapterLuid, 7});
    out.push_back({"own_adapter_alone_gives_none", {own}, kAdapterLuid, std::nullopt});
    // With no adapter known, the LUID test does not apply.
    out.push_back({"luid_test_off_without_adapter", {own, ethernet(7, 50, 50)}, 0, 10});
  }
  out.push_back({"tunnel_without_gateway_never", {tunnel(3, false)}, kAdapterLuid, std::nullopt});
  out.push_back({"tunnel_with_gateway_when_alone", {tunnel(3, true)}, kAdapterLuid, 3});
  out.push_back({"tunnel_with_gateway_loses_to_other_type", {tunnel(3, true), ethernet(9, 500, 500)}, kAdapterLuid, 9});
  out.push_back({"ethernet_35_beats_wifi_55", {ethernet(12, 25, 30), ethernet(11, 10, 25)}, kAdapterLuid, 11});
  out.push_back({"wifi_55_loses_in_either_order", {ethernet(11, 25, 30), ethernet(12, 10, 25)}, kAdapterLuid, 12});
  out.push_back({"equal_sums_lower_index_wins", {ethernet(12, 20, 15), ethernet(8, 15, 20)}, kAdapterLuid, 8});
  {
    Route down = ethernet(4, 0, 0);
    down.Connected = false;
    out.push_back({"disconnected_never", {down, ethernet(6, 90, 90)}, kAdapterLuid, 6});
  }
  {
    Route noGateway = ethernet(4, 0, 0);
    noGateway.HasGateway = false;
    out.push_back({"gateway_before_lower_metric", {noGateway, ethernet(6, 90, 90)}, kAdapterLuid, 6});
    out.push_back({"on_link_route_when_alone", {noGateway}, kAdapterLuid, 4});
  }
  {
    Route specific = ethernet(4, 0, 0);
    specific.PrefixLength = 1;
    Route zeroIndex = ethernet(0, 0, 0);
    out.push_back({"non_default_and_zero_index_never", {specific, zeroIndex}, kAdapterLuid, std::nullopt});
  }
  {
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    // Summed as 64-bit numbers: a wrap-around would make the huge sum look small.
    out.push_back({"metric_sum_does_not_overflow", {ethernet(2, max, max), ethernet(5, max, 0)}, kAdapterLuid, 5});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, PhysicalInterfaceTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::core::winpolicy
