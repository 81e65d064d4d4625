#include <gtest/gtest.h>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/wireguard/tests/wireguard_world.h"

namespace korvel::runner::wireguard_testing {
namespace {

using namespace std::chrono_literals;
using S = sim::SimServiceManager;

constexpr char16_t kService[] = u"WireGuardTunnel$KorvelVPN";
const std::string kInstall = "wireguard.exe C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf";

class WireGuardTunnelTest : public WireGuardWorld {};

TEST_F(WireGuardTunnelTest, ConnectBringsTheServiceUpBehindItsRouteDnsLimitAndIpv6BlockAndDisconnectUndoesAll) {
  ASSERT_EQ(connect(), MethodOutcome::success(true));

  EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0",
                                 "Ethernet 198.51.100.7/32 via 192.168.1.1 metric 1"}));
  EXPECT_EQ(routeLines(pw::IpFamily::ipv6), (Lines{"Loopback Pseudo-Interface 1 ::/0 on-link metric 1"}));
  EXPECT_EQ(serviceLines(), (Lines{"WireGuardTunnel$KorvelVPN 4"}));
  ASSERT_NE(wireguard.adapter(), 0u);
  // DNS leaves only through the tunnel.
  EXPECT_EQ(dnsVerdict(wireguard.adapter()), pw::WfpAction::permit);
  EXPECT_EQ(dnsVerdict(ethernet), pw::WfpAction::block);
  // The configuration went, unchanged, into the protected folder the tool was given.
  const auto stored = files.read(kConfigPath);
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::string(stored->begin(), stored->end()), kIpv4Config);
  EXPECT_EQ(toolCalls(), (Lines{kInstall}));
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "wireguard");
  EXPECT_EQ(bridge->serverRouteAddress, "198.51.100.7");
  EXPECT_EQ(run("wireguardStatus"), MethodOutcome::success("connected"));

  ASSERT_EQ(run("wireguardDisconnect"), MethodOutcome::success(true));
  clock.advance(1s);  // the service's removal plays out
  expectNothingLeft();
  EXPECT_EQ(toolCalls(), (Lines{kInstall, "wireguard.exe"}));
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
  EXPECT_EQ(run("wireguardStatus"), MethodOutcome::success("disconnected"));

  const Lines expected{"=== WireGuardConnect() ===",
                       "using wireguard.exe: C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe",
                       "WireGuard: DNS limited to the tunnel (WFP)",
                       "=== WireGuardConnect() done ===",
                       "=== WireGuardDisconnect() ===",
                       "=== WireGuardDisconnect() done ==="};
  Lines seen;
  for (const auto& line : logTexts()) {
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) seen.push_back(line);
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(WireGuardTunnelTest, TheServerRouteFollowsTheEndpointAndItsAbsenceNeverFailsTheConnect) {
  names.add("vpn.example", {*netstack::IpAddress::parse("203.0.113.9")});
  struct Case {
    const char* endpoint;
    const char* route;  // nullptr: none
  };
  const Case cases[] = {
      {"Endpoint = vpn.example:51820\n", "Ethernet 203.0.113.9/32 via 192.168.1.1 metric 1"},
      {"Endpoint = [2001:db8::7]:51820\n", nullptr},
      {"Endpoint = nowhere.example:51820\n", nullptr},
      // Indented or in lower case, as the app's check lets it through: the route is pinned.
      {"  Endpoint = 198.51.100.7:51820\n", "Ethernet 198.51.100.7/32 via 192.168.1.1 metric 1"},
      {"endpoint = vpn.example:51820\n", "Ethernet 203.0.113.9/32 via 192.168.1.1 metric 1"},
  };
  for (const auto& c : cases) {
    const std::string config = std::string("[Peer]\nAllowedIPs = 0.0.0.0/0\n") + c.endpoint;
    ASSERT_EQ(connect(config), MethodOutcome::success(true)) << c.endpoint;
    Lines expected{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"};
    if (c.route) expected.push_back(c.route);
    EXPECT_EQ(routeLines(), expected) << c.endpoint;
    ASSERT_EQ(run("wireguardDisconnect"), MethodOutcome::success(true));
    clock.advance(1s);
    expectNothingLeft();
  }
}

TEST_F(WireGuardTunnelTest, WithoutADefaultGatewayNoServerRouteIsAdded) {
  ipPort->deleteRoute({.luid = ethernet,
                       .destination = {*netstack::IpAddress::parse("0.0.0.0"), 0},
                       .nextHop = *netstack::IpAddress::parse("192.168.1.1")});
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  EXPECT_TRUE(routeLines().empty());
  EXPECT_EQ(bridge->serverRouteAddress, "");
}

TEST_F(WireGuardTunnelTest, AnOldServiceIsUninstalledAndWaitedOutBeforeTheInstall) {
  scm.put(kService, pw::ServiceState::running);
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  const auto calls = tools.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, sim::ToolCallKind::wireguardUninstall);
  EXPECT_EQ(calls[1].kind, sim::ToolCallKind::wireguardInstall);
  EXPECT_GE(calls[1].at - calls[0].at, 2000ms);
}

enum class Fault { installExitsOne, staysStartPending, noServiceMade, serviceUnreadable, noAdapter, dnsLimitRefused };

struct FaultCase {
  const char* name;
  Fault fault;
  std::string message;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class WireGuardRollBackTest : public WireGuardWorld, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void arrange(Fault fault) {
    switch (fault) {
      case Fault::installExitsOne:
        tools.script(sim::ToolCallKind::wireguardInstall, {.exitCode = 1});
        break;
      case Fault::staysStartPending:
        wireguard.script({.runningAfter = std::chrono::hours(1)});
        break;
      case Fault::noServiceMade:
        tools.onCall(sim::ToolCallKind::wireguardInstall, {});
        break;
      case Fault::serviceUnreadable:
        tools.onCall(sim::ToolCallKind::wireguardInstall,
                     [this](const sim::ToolCall&) { scm.failOpenManager(pw::code(pw::Win32Error::accessDenied)); });
        break;
      case Fault::noAdapter:
        wireguard.script({.adapterAfter = std::nullopt});
        break;
      case Fault::dnsLimitRefused:
        wfp.failStep(sim::WfpStep::openEngine, pw::code(pw::Win32Error::accessDenied));
        break;
    }
  }
};

TEST_P(WireGuardRollBackTest, AConnectThatFailsPartWayUndoesEverythingItDid) {
  arrange(GetParam().fault);
  EXPECT_EQ(connect(), failure("CONNECT_FAILED", GetParam().message));
  clock.advance(1s);
  scm.failOpenManager(0);
  scm.remove(kService);  // what a scripted tool that does nothing on uninstall left
  expectNothingLeft();
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
  EXPECT_EQ(bridge->serverRouteAddress, "");
  EXPECT_TRUE(logHas("ERROR: " + GetParam().message + "; rolling back"));
  // The roll-back uninstalled what the install may have made.
  ASSERT_FALSE(tools.calls().empty());
  EXPECT_EQ(tools.calls().back().kind, sim::ToolCallKind::wireguardUninstall);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WireGuardRollBackTest,
    ::testing::Values(
        FaultCase{"installExitsOne", Fault::installExitsOne, "wireguard.exe /installtunnelservice exited with code 1"},
        FaultCase{"staysStartPending", Fault::staysStartPending,
                  "WireGuard tunnel service did not reach RUNNING; state is start-pending"},
        FaultCase{"noServiceMade", Fault::noServiceMade, "WireGuard tunnel service was not created"},
        FaultCase{"serviceUnreadable", Fault::serviceUnreadable,
                  "Cannot verify WireGuard service startup: " + pw::Win32ErrorText(5)},
        FaultCase{"noAdapter", Fault::noAdapter, "WireGuard adapter KorvelVPN did not appear within 5 s"},
        FaultCase{"dnsLimitRefused", Fault::dnsLimitRefused, "Could not limit DNS to the WireGuard tunnel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WireGuardTunnelTest, TheAdapterMayTakeAWhileToAppear) {
  wireguard.script({.runningAfter = 600ms, .adapterAfter = 4s});
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  EXPECT_EQ(dnsVerdict(ethernet), pw::WfpAction::block);
}

TEST_F(WireGuardTunnelTest, AConfigurationThatCannotBeWrittenFailsWithTheServerRouteTakenBack) {
  files.addJunction("C:\\ProgramData\\KorvelVPN");
  const auto outcome = connect();
  ASSERT_TRUE(outcome.isError());
  EXPECT_EQ(outcome.errorCode(), "CONFIG_WRITE_FAILED");
  EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"}));
  EXPECT_TRUE(tools.calls().empty());
  EXPECT_EQ(bridge->engineState, 0);
}

TEST_F(WireGuardTunnelTest, AMissingToolFailsTheConnectButNotTheDisconnect) {
  files.remove(kWireGuardExe);
  EXPECT_EQ(connect(), failure("MISSING_BINARY", "wireguard.exe is missing from the application's vpn folder."));
  EXPECT_TRUE(logHas("ERROR: wireguard.exe not found (neither bundled nor official path)"));
  EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"}));

  // What a tunnel made by an earlier run left is still cleaned; no command, no pause.
  bridge->serverRouteAddress = "198.51.100.7";
  files.addFolder("C:\\ProgramData\\KorvelVPN");
  files.addFolder("C:\\ProgramData\\KorvelVPN\\WireGuard");
  files.putFile(kConfigPath, {'k'});
  const auto before = clock.now();
  EXPECT_EQ(run("wireguardDisconnect"), MethodOutcome::success(true));
  EXPECT_LT(clock.now() - before, 2000ms);
  EXPECT_TRUE(tools.calls().empty());
  EXPECT_FALSE(files.exists(kConfigPath));
  EXPECT_EQ(bridge->serverRouteAddress, "");
}

TEST_F(WireGuardTunnelTest, AConfigurationWithItsOwnIpv6IsNotBlackholed) {
  ASSERT_EQ(connect(std::string(kIpv4Config) + "AllowedIPs = ::/0\n"), MethodOutcome::success(true));
  EXPECT_TRUE(routeLines(pw::IpFamily::ipv6).empty());
  EXPECT_TRUE(logHas("WireGuardConnect: config carries real IPv6, not blocking"));
}

TEST_F(WireGuardTunnelTest, WhileTheObfuscatedVariantRunsOnlyStatusAndRouteCleanupAnswer) {
  scm.put(u"AmneziaWGTunnel$KorvelVPN-AWG", pw::ServiceState::running);
  for (const char* method : {"wireguardConnect", "wireguardDisconnect", "wireguardSetupRoutes"}) {
    const auto outcome = run(method, EncodableMap{{"config", kIpv4Config}});
    ASSERT_TRUE(outcome.isError()) << method;
    EXPECT_EQ(outcome.errorCode(), "KORVEL_ACTIVE") << method;
    EXPECT_NE(outcome.errorMessage().value_or("").find("running"), std::string::npos) << method;
  }
  EXPECT_EQ(run("wireguardStatus"), MethodOutcome::success("disconnected"));
  EXPECT_EQ(run("wireguardCleanupRoutes"), MethodOutcome::success(true));
  EXPECT_TRUE(tools.calls().empty());
}

TEST_F(WireGuardTunnelTest, AnotherEnginesTunnelIsNeitherReplacedNorTakenDown) {
  bridge->engineState = 2;
  bridge->activeProtocol = "openvpn";
  bridge->serverRouteAddress = "192.0.2.50";
  const auto refused = connect();
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.errorCode(), "CONNECT_FAILED");
  EXPECT_TRUE(tools.calls().empty());

  EXPECT_EQ(run("wireguardDisconnect"), MethodOutcome::success(true));
  EXPECT_EQ(run("wireguardCleanupRoutes"), MethodOutcome::success(true));
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "openvpn");
  EXPECT_EQ(bridge->serverRouteAddress, "192.0.2.50");
}

TEST_F(WireGuardTunnelTest, StatusFollowsTheServiceAndAnUnreadableManagerReadsDisconnected) {
  struct Case {
    pw::ServiceState state;
    const char* status;
  };
  for (const auto& c : {Case{pw::ServiceState::startPending, "connecting"}, Case{pw::ServiceState::running, "connected"},
                        Case{pw::ServiceState::stopPending, "disconnecting"},
                        Case{pw::ServiceState::stopped, "disconnected"}, Case{pw::ServiceState::paused, "disconnected"}}) {
    scm.put(kService, c.state);
    EXPECT_EQ(run("wireguardStatus"), MethodOutcome::success(c.status));
  }
  OpenBridgeLog(*bridge);
  scm.failOpenManager(pw::code(pw::Win32Error::accessDenied));
  EXPECT_EQ(run("wireguardStatus"), MethodOutcome::success("disconnected"));
  EXPECT_TRUE(logHas("WireGuardGetStatus: cannot query WireGuardTunnel$KorvelVPN: " + pw::Win32ErrorText(5)));
  EXPECT_EQ(bridge->engineState, 0);
}

TEST_F(WireGuardTunnelTest, RouteSetUpAndCleanUpServeATunnelTheRunnerDidNotInstall) {
  const auto adapter = ip.addInterface({.alias = "KorvelVPN", .type = pw::InterfaceType::propVirtual});
  ASSERT_EQ(run("wireguardSetupRoutes", EncodableMap{{"config", kIpv4Config}}), MethodOutcome::success(true));
  EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0",
                                 "Ethernet 198.51.100.7/32 via 192.168.1.1 metric 1"}));
  EXPECT_EQ(dnsVerdict(adapter), pw::WfpAction::permit);
  EXPECT_EQ(dnsVerdict(ethernet), pw::WfpAction::block);
  EXPECT_EQ(routeLines(pw::IpFamily::ipv6).size(), 1u);
  EXPECT_EQ(bridge->engineState, 0);

  ASSERT_EQ(run("wireguardCleanupRoutes"), MethodOutcome::success(true));
  EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"}));
  EXPECT_TRUE(routeLines(pw::IpFamily::ipv6).empty());
  EXPECT_TRUE(wfp.filters().empty());
  EXPECT_TRUE(tools.calls().empty());
}

}  // namespace
}  // namespace korvel::runner::wireguard_testing
