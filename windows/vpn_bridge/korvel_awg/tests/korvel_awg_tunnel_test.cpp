// The obfuscated WireGuard tunnel through "com.korvelvpn.vpn" on the simulated host: the
// WireGuard tunnel's world (Ethernet with its gateway, loopback, the shipped tools) with
// amneziawg.exe in the vpn folder playing its tunnel service and adapter.

#include <gtest/gtest.h>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/wireguard/tests/wireguard_world.h"

namespace korvel::runner::wireguard_testing {
namespace {

using namespace std::chrono_literals;

constexpr char16_t kService[] = u"AmneziaWGTunnel$KorvelVPN-AWG";
constexpr char kAwgExe[] = "C:\\Program Files\\KorvelVPN\\vpn\\amneziawg.exe";
constexpr char kAwgConfigPath[] = "C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf";
const std::string kInstall = "amneziawg.exe C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf";
constexpr char kAwgConfig[] =
    "[Interface]\nPrivateKey = a\nAddress = 10.9.0.2/32\nJc = 4\nJmin = 40\nJmax = 70\nS1 = 15\nS2 = 30\n"
    "H1 = 1\nH2 = 2\nH3 = 3\nH4 = 4\n[Peer]\nPublicKey = b\nAllowedIPs = 0.0.0.0/0\nEndpoint = 198.51.100.8:51820\n";
const std::string kDenied = pw::Win32ErrorText(5);

class KorvelAwgTunnelTest : public WireGuardWorld {
 protected:
  KorvelAwgTunnelTest() { files.putFile(kAwgExe, {'M', 'Z'}); }

  MethodOutcome korvelConnect(const std::string& config = kAwgConfig) {
    return run("korvelConnect", EncodableMap{{"config", config}});
  }
  // The uninstall leaves the service and its adapter where they are and exits with `code`.
  void uninstallFails(std::uint32_t code) {
    awg.script({.uninstallRemoves = false});
    tools.script(sim::ToolCallKind::awgUninstall, {.exitCode = code});
  }
  void uninstallWorks() {
    awg.script({});
    tools.script(sim::ToolCallKind::awgUninstall, {});
  }
  void expectNoAwgLeft() {
    expectNothingLeft();
    EXPECT_FALSE(files.exists(kAwgConfigPath));
    EXPECT_EQ(awg.adapter(), 0u);
  }

  sim::SimWireGuardTool awg{host, sim::SimTunnelTool::amneziawg};
};

TEST_F(KorvelAwgTunnelTest, ConnectRunsTheServiceBehindItsDnsLimitAndIpv6BlockAndDisconnectUndoesAll) {
  ASSERT_EQ(korvelConnect(), MethodOutcome::success(true));

  EXPECT_EQ(serviceLines(), (Lines{"AmneziaWGTunnel$KorvelVPN-AWG 4"}));
  ASSERT_NE(awg.adapter(), 0u);
  // DNS leaves only through the tunnel, IPv6 not at all; no server route of its own.
  EXPECT_EQ(dnsVerdict(awg.adapter()), pw::WfpAction::permit);
  EXPECT_EQ(dnsVerdict(ethernet), pw::WfpAction::block);
  EXPECT_EQ(routeLines(pw::IpFamily::ipv6), (Lines{"Loopback Pseudo-Interface 1 ::/0 on-link metric 1"}));
  EXPECT_EQ(routeLines(), (Lines{"Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0"}));
  const auto stored = files.read(kAwgConfigPath);
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::string(stored->begin(), stored->end()), kAwgConfig);
  EXPECT_EQ(toolCalls(), (Lines{kInstall}));
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "korvel");
  EXPECT_EQ(run("korvelStatus"), MethodOutcome::success("connected"));

  ASSERT_EQ(run("korvelDisconnect"), MethodOutcome::success(true));
  expectNoAwgLeft();
  EXPECT_EQ(toolCalls(), (Lines{kInstall, "amneziawg.exe"}));
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
  EXPECT_EQ(run("korvelStatus"), MethodOutcome::success("disconnected"));

  const Lines expected{"=== KorvelConnect() ===", "AWG: DNS limited to the tunnel (WFP)",
                       "=== KorvelConnect() done: service RUNNING ===", "=== KorvelDisconnect() ===",
                       "=== KorvelDisconnect() done: service absent ==="};
  Lines seen;
  for (const auto& line : logTexts()) {
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) seen.push_back(line);
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(KorvelAwgTunnelTest, AConfigurationWithItsOwnIpv6IsNotBlackholed) {
  ASSERT_EQ(korvelConnect(std::string(kAwgConfig) + "AllowedIPs = ::/0\n"), MethodOutcome::success(true));
  EXPECT_TRUE(routeLines(pw::IpFamily::ipv6).empty());
  EXPECT_TRUE(logHas("KorvelConnect: config carries real IPv6, not blocking"));
}

enum class Fault { installExitsOne, installHangs, staysStartPending, noServiceMade, noAdapter, dnsLimitRefused };

struct FaultCase {
  const char* name;
  Fault fault;
  std::string message;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class KorvelAwgRollBackTest : public KorvelAwgTunnelTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void arrange(Fault fault) {
    switch (fault) {
      case Fault::installExitsOne:
        tools.script(sim::ToolCallKind::awgInstall, {.exitCode = 1});
        break;
      case Fault::installHangs:
        tools.script(sim::ToolCallKind::awgInstall, {.runsFor = std::nullopt});
        break;
      case Fault::staysStartPending:
        awg.script({.runningAfter = std::chrono::hours(1)});
        break;
      case Fault::noServiceMade:
        tools.onCall(sim::ToolCallKind::awgInstall, {});
        break;
      case Fault::noAdapter:
        awg.script({.adapterAfter = std::nullopt});
        break;
      case Fault::dnsLimitRefused:
        wfp.failStep(sim::WfpStep::openEngine, pw::code(pw::Win32Error::accessDenied));
        break;
    }
  }
};

TEST_P(KorvelAwgRollBackTest, AConnectThatFailsPartWayRemovesTheServiceFileAndFilters) {
  arrange(GetParam().fault);
  EXPECT_EQ(korvelConnect(), failure("CONNECT_FAILED", GetParam().message));
  expectNoAwgLeft();
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
  EXPECT_TRUE(logHas("ERROR: " + GetParam().message));
  // What the install made was uninstalled; with nothing made there was nothing to remove.
  ASSERT_FALSE(tools.calls().empty());
  EXPECT_EQ(tools.calls().back().kind, GetParam().fault == Fault::noServiceMade ? sim::ToolCallKind::awgInstall
                                                                                 : sim::ToolCallKind::awgUninstall);
  EXPECT_EQ(run("korvelStatus"), MethodOutcome::success("disconnected"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KorvelAwgRollBackTest,
    ::testing::Values(
        FaultCase{"installExitsOne", Fault::installExitsOne, "amneziawg.exe /installtunnelservice exited with code 1"},
        FaultCase{"installHangs", Fault::installHangs, "amneziawg.exe timed out after 30000 ms"},
        FaultCase{"staysStartPending", Fault::staysStartPending,
                  "AWG tunnel service did not reach RUNNING; state is start-pending"},
        FaultCase{"noServiceMade", Fault::noServiceMade, "AWG tunnel service was not created"},
        FaultCase{"noAdapter", Fault::noAdapter, "AWG adapter KorvelVPN-AWG did not appear within 5 s"},
        FaultCase{"dnsLimitRefused", Fault::dnsLimitRefused, "Could not limit DNS to the AWG tunnel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KorvelAwgTunnelTest, ARollBackThatCannotRemoveTheServiceSaysSoAndTheBridgeFollowsTheService) {
  wfp.failStep(sim::WfpStep::openEngine, pw::code(pw::Win32Error::accessDenied));
  uninstallFails(1);
  EXPECT_EQ(korvelConnect(), failure("CONNECT_FAILED",
                                     "Could not limit DNS to the AWG tunnel; rollback failed: amneziawg.exe "
                                     "/uninstalltunnelservice exited with code 1"));
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "korvel");
  EXPECT_EQ(run("korvelStatus"), MethodOutcome::success("connected"));

  uninstallWorks();
  EXPECT_EQ(run("korvelDisconnect"), MethodOutcome::success(true));
  expectNoAwgLeft();
  EXPECT_EQ(bridge->engineState, 0);
}

TEST_F(KorvelAwgTunnelTest, ARollBackWhoseServiceCannotBeReadLeavesTheTunnelDisconnecting) {
  tools.onCall(sim::ToolCallKind::awgInstall,
               [this](const sim::ToolCall&) { scm.failOpenManager(pw::code(pw::Win32Error::accessDenied)); });
  EXPECT_EQ(korvelConnect(), failure("CONNECT_FAILED", "Cannot verify AWG service startup: " + kDenied +
                                                           "; rollback failed: Cannot query "
                                                           "AmneziaWGTunnel$KorvelVPN-AWG: " +
                                                           kDenied));
  EXPECT_EQ(bridge->engineState, 3);
  EXPECT_EQ(bridge->activeProtocol, "korvel");
  EXPECT_EQ(run("korvelStatus"),
            failure("SERVICE_QUERY_FAILED", "Cannot query AmneziaWGTunnel$KorvelVPN-AWG: " + kDenied));
  EXPECT_EQ(bridge->engineState, 3);

  scm.failOpenManager(0);
  EXPECT_EQ(run("korvelDisconnect"), MethodOutcome::success(true));
  expectNoAwgLeft();
}

TEST_F(KorvelAwgTunnelTest, RefusalsBeforeTheStartChangeNothing) {
  struct Case {
    const char* name;
    int engineState;
    const char* protocol;
    bool tool;
    std::string config;
    MethodOutcome expected;
  };
  const Case cases[] = {
      {"empty, beside another tunnel", 2, "wireguard", true, "",
       failure("INVALID_CONFIG", "AmneziaWG configuration is empty")},
      {"WireGuard runs", 2, "wireguard", true, kAwgConfig,
       failure("VPN_ACTIVE", "Another VPN protocol is already active")},
      {"OpenVPN starts", 1, "openvpn", true, kAwgConfig,
       failure("VPN_ACTIVE", "Another VPN protocol is already active")},
      {"tool missing", 0, "", false, kAwgConfig,
       failure("MISSING_BINARY", "Obfuscated WireGuard is not available on this system: verified amneziawg.exe is "
                                 "missing from the application's vpn folder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bridge->engineState = c.engineState;
    bridge->activeProtocol = c.protocol;
    if (!c.tool) files.remove(kAwgExe);
    EXPECT_EQ(korvelConnect(c.config), c.expected);
    EXPECT_EQ(bridge->engineState, c.engineState);
    EXPECT_EQ(bridge->activeProtocol, c.protocol);
    EXPECT_TRUE(tools.calls().empty());
    EXPECT_TRUE(serviceLines().empty());
    EXPECT_FALSE(files.exists(kAwgConfigPath));
    files.putFile(kAwgExe, {'M', 'Z'});
  }
}

TEST_F(KorvelAwgTunnelTest, ANameLeftBehindByADisconnectedTunnelDoesNotHoldTheStartOff) {
  bridge->engineState = 0;
  bridge->activeProtocol = "openvpn";
  EXPECT_EQ(korvelConnect(), MethodOutcome::success(true));
  EXPECT_EQ(bridge->activeProtocol, "korvel");
}

TEST_F(KorvelAwgTunnelTest, AConnectOverARunningTunnelRemovesTheOldServiceFirst) {
  ASSERT_EQ(korvelConnect(), MethodOutcome::success(true));
  ASSERT_EQ(korvelConnect(), MethodOutcome::success(true));
  EXPECT_EQ(toolCalls(), (Lines{kInstall, "amneziawg.exe", kInstall}));
  EXPECT_EQ(serviceLines(), (Lines{"AmneziaWGTunnel$KorvelVPN-AWG 4"}));
  // One DNS limit, the new start's.
  EXPECT_EQ(wfp.openSessions(), 1u);
  EXPECT_EQ(bridge->engineState, 2);
}

TEST_F(KorvelAwgTunnelTest, AnOldServiceThatWillNotGoRefusesTheStart) {
  scm.put(kService, pw::ServiceState::running);
  uninstallFails(2);
  EXPECT_EQ(korvelConnect(), failure("STALE_SERVICE", "amneziawg.exe /uninstalltunnelservice exited with code 2"));
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
  EXPECT_EQ(serviceLines(), (Lines{"AmneziaWGTunnel$KorvelVPN-AWG 4"}));
  EXPECT_FALSE(files.exists(kAwgConfigPath));
  uninstallWorks();
}

TEST_F(KorvelAwgTunnelTest, StatusFollowsTheServiceAndBringsTheBridgeInLine) {
  struct Case {
    std::optional<pw::ServiceState> service;
    const char* text;
    int engineState;
    const char* protocol;
  };
  const Case cases[] = {
      {std::nullopt, "disconnected", 0, ""},
      {pw::ServiceState::startPending, "connecting", 1, "korvel"},
      {pw::ServiceState::continuePending, "connecting", 1, "korvel"},
      {pw::ServiceState::running, "connected", 2, "korvel"},
      {pw::ServiceState::stopPending, "disconnecting", 3, "korvel"},
      {pw::ServiceState::pausePending, "disconnecting", 3, "korvel"},
      {pw::ServiceState::paused, "disconnected", 0, "korvel"},
      {pw::ServiceState::stopped, "disconnected", 0, "korvel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    scm.remove(kService);
    if (c.service) scm.put(kService, *c.service);
    // A running service the bridge does not record is taken up as this engine's tunnel.
    bridge->engineState = 0;
    bridge->activeProtocol = "";
    EXPECT_EQ(run("korvelStatus"), MethodOutcome::success(c.text));
    EXPECT_EQ(bridge->engineState, c.engineState);
    EXPECT_EQ(bridge->activeProtocol, c.protocol);
    // Another engine's record is left alone.
    bridge->engineState = 2;
    bridge->activeProtocol = "openvpn";
    EXPECT_EQ(run("korvelStatus"), MethodOutcome::success(c.text));
    EXPECT_EQ(bridge->engineState, 2);
    EXPECT_EQ(bridge->activeProtocol, "openvpn");
  }
  scm.remove(kService);
  EXPECT_TRUE(tools.calls().empty());
}

TEST_F(KorvelAwgTunnelTest, ADisconnectBesideAnotherTunnelRemovesOnlyTheService) {
  scm.put(kService, pw::ServiceState::stopped);
  uninstallWorks();
  bridge->engineState = 2;
  bridge->activeProtocol = "openvpn";
  bridge->policy.blackhole.BlockIpv6ViaLoopback(*ipPort);
  EXPECT_EQ(run("korvelDisconnect"), MethodOutcome::success(true));
  EXPECT_TRUE(serviceLines().empty());
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "openvpn");
  EXPECT_EQ(routeLines(pw::IpFamily::ipv6).size(), 1u);
  bridge->policy.blackhole.RemoveIpv6Blackhole(*ipPort);
}

TEST_F(KorvelAwgTunnelTest, ADisconnectWithNoServiceRemovesALeftoverFile) {
  ASSERT_EQ(korvelConnect(), MethodOutcome::success(true));
  scm.remove(kService);
  EXPECT_EQ(run("korvelDisconnect"), MethodOutcome::success(true));
  EXPECT_FALSE(files.exists(kAwgConfigPath));
  EXPECT_TRUE(logHas("=== KorvelDisconnect() done: service absent ==="));
  EXPECT_EQ(toolCalls(), (Lines{kInstall}));
  EXPECT_EQ(bridge->engineState, 0);
}

TEST_F(KorvelAwgTunnelTest, ADisconnectThatCannotRemoveTheServiceKeepsTheTunnelRecorded) {
  ASSERT_EQ(korvelConnect(), MethodOutcome::success(true));
  uninstallFails(1);
  EXPECT_EQ(run("korvelDisconnect"),
            failure("DISCONNECT_FAILED", "amneziawg.exe /uninstalltunnelservice exited with code 1"));
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "korvel");
  uninstallWorks();
  EXPECT_EQ(run("korvelDisconnect"), MethodOutcome::success(true));
  expectNoAwgLeft();
}

TEST_F(KorvelAwgTunnelTest, TheShutdownTakesARunningTunnelDown) {
  ASSERT_EQ(korvelConnect(), MethodOutcome::success(true));
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  expectNoAwgLeft();
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
}

}  // namespace
}  // namespace korvel::runner::wireguard_testing
