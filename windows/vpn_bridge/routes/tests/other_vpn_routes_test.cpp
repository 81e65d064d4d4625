#include "windows/vpn_bridge/routes/other_vpn_routes.h"

#include <gtest/gtest.h>

#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/own_adapters.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"

namespace korvel::runner::routes {
namespace {

using testing::SimNetwork;
using Lines = std::vector<std::string>;
namespace pw = platform::win;

TEST(OtherVpnAdapters, VendorWordsPppAndOurOwnNames) {
  struct Case {
    const char* name;
    pw::AdapterEntry adapter;
    bool other;
  };
  const Case cases[] = {
      {"AnyConnect",
       {.luid = 1, .friendlyName = "Ethernet 3", .description = "Cisco AnyConnect Virtual Miniport", .operUp = true},
       true},
      {"ours by name",
       {.luid = 1, .friendlyName = "KorvelVPN", .description = "Cisco AnyConnect", .operUp = true},
       false},
      {"ours by description",
       {.luid = 1, .friendlyName = "Ethernet 4", .description = "WINTUN Userspace Tunnel", .operUp = true},
       false},
      {"PPP", {.luid = 1, .friendlyName = "Dial-up", .type = pw::InterfaceType::ppp, .operUp = true}, true},
      {"down", {.luid = 1, .friendlyName = "GlobalProtect", .operUp = false}, false},
      {"loopback",
       {.luid = 1, .friendlyName = "zscaler", .type = pw::InterfaceType::softwareLoopback, .operUp = true},
       false},
      {"left out", {.luid = 9, .friendlyName = "Fortinet SSL", .operUp = true}, false},
      {"case folded", {.luid = 1, .friendlyName = "pangp Virtual", .operUp = true}, true},
      {"plain", {.luid = 1, .friendlyName = "Ethernet", .description = "Intel(R) Ethernet", .operUp = true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOtherVpnAdapter(&c.adapter, 9), c.other) << c.name;
  EXPECT_FALSE(IsOtherVpnAdapter(nullptr, 0));
  EXPECT_TRUE(NameMentionsOwnAdapter("KorvelVPN DRAXO"));
  EXPECT_FALSE(NameMentionsOwnAdapter("Ethernet"));
}

TEST(OtherVpnAdapters, PrivateRangesGoOntoOtherVpnsOnce) {
  SimNetwork net;
  net.addEthernet();
  const auto tun = net.addAdapter({.alias = "KorvelVPN", .type = pw::InterfaceType::propVirtual});
  const auto corp =
      net.addAdapter({.alias = "Corp", .description = "Juniper Networks Virtual Adapter"}, "172.20.0.5", "172.20.0.1");
  const auto dialup = net.addAdapter({.alias = "Dial-up", .type = pw::InterfaceType::ppp});
  // One range is there already: it is neither reported nor later deleted.
  net.addRoute(dialup, "10.0.0.0", 8);

  const auto made = AddPrivateRangeRoutesViaOtherVpns(*net.ip, tun);
  EXPECT_EQ(made, (std::vector<RouteRecord>{{corp, "10.0.0.0/8", "172.20.0.1"},
                                            {corp, "172.16.0.0/12", "172.20.0.1"},
                                            {corp, "192.168.0.0/16", "172.20.0.1"},
                                            {corp, "100.64.0.0/10", "172.20.0.1"},
                                            {dialup, "172.16.0.0/12", ""},
                                            {dialup, "192.168.0.0/16", ""},
                                            {dialup, "100.64.0.0/10", ""}}));
  EXPECT_TRUE(AddPrivateRangeRoutesViaOtherVpns(*net.ip, tun).empty());

  DeleteRecordedRoutes(*net.ip, made);
  EXPECT_EQ(net.routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0",
                                     "Corp 0.0.0.0/0 via 172.20.0.1 metric 0", "Dial-up 10.0.0.0/8 on-link metric 1"}));
}

}  // namespace
}  // namespace korvel::runner::routes
