#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"

#include <gtest/gtest.h>

#include "windows/vpn_bridge/routes/tests/sim_network.h"

namespace korvel::runner::routes {
namespace {

using testing::SimNetwork;
using Lines = std::vector<std::string>;
namespace pw = platform::win;

// An earlier run crashed mid-tunnel: its split default routes are on our adapters, a Draxo
// adapter is left with its routes and DNS settings, and the physical default route is gone.
// Another VPN holds split default routes of its own.
class RecoveryTest : public ::testing::Test {
 protected:
  RecoveryTest() {
    for (const auto luid : {tun, corp, draxo}) {
      net.addRoute(luid, "0.0.0.0", 1);
      net.addRoute(luid, "128.0.0.0", 1);
    }
    net.addRoute(draxo, "0.0.0.0", 0);
    net.dns->setInterfaceDnsSettings(
        draxo, {.flags = pw::kDnsSettingNameServer | pw::kDnsSettingDomain | pw::kDnsSettingSearchList,
                .domain = "corp.example",
                .nameServer = "10.99.0.1",
                .searchList = "corp.example"});
  }
  void recover(const DraxoTunnelFacts& facts) {
    RecoverDefaultGatewayRoute(*net.ip, *net.registry, policyDns, facts,
                               [this](const std::string& line) { log.push_back(line); });
  }

  SimNetwork net;
  pw::InterfaceLuid eth = net.addAdapter({.alias = "Ethernet", .defaultGateway = {"192.168.1.1"}}, "192.168.1.20");
  pw::InterfaceLuid tun = net.addAdapter({.alias = "KorvelVPN-OVPN", .type = pw::InterfaceType::propVirtual});
  pw::InterfaceLuid corp = net.addAdapter({.alias = "Corp", .description = "Fortinet Virtual Ethernet Adapter"});
  pw::InterfaceLuid draxo = net.addAdapter({.alias = "KorvelVPN DRAXO", .type = pw::InterfaceType::propVirtual});
  system_dns::InterfaceDns policyDns{*net.dns, *net.ip};
  Lines log;
};

TEST_F(RecoveryTest, ClearsOnlyOurLeftoversAndRestoresTheDefaultRoute) {
  recover({});
  EXPECT_EQ(net.routeLines(), (Lines{"Corp 0.0.0.0/1 on-link metric 1", "Corp 128.0.0.0/1 on-link metric 1",
                                     "Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"}));
  EXPECT_EQ(net.simDns.interfaceSettings(draxo), pw::sim::SimDnsInterface{});
  EXPECT_EQ(
      log, (Lines{"startup: recovered missing IPv4 default gateway route (192.168.1.1) from interface configuration"}));

  recover({});  // nothing left to do, nothing logged
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(net.routeLines().size(), 3u);
}

// The facts a bridge hands over while another engine's tunnel is recorded (no Draxo
// operation, no Draxo adapter, the protocol "wireguard") let the recovery run. The facts of a
// bridge with a Draxo operation current stop it; that is tested through the bridge itself,
// with the operation in each of its states (draxo/tests/draxo_beside_other_calls_test.cpp).
TEST_F(RecoveryTest, AnotherEnginesRecordDoesNotStopIt) {
  recover({.activeProtocol = "wireguard"});
  EXPECT_EQ(net.routeLines(), (Lines{"Corp 0.0.0.0/1 on-link metric 1", "Corp 128.0.0.0/1 on-link metric 1",
                                     "Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"}));
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace korvel::runner::routes
