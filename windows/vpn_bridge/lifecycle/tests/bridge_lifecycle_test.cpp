#include <gtest/gtest.h>

#include "platform/win/dns/sim_dns.h"
#include "platform/win/registry/sim_registry.h"
#include "windows/vpn_bridge/system_dns/dns_override_record.h"
#include "windows/vpn_bridge/wireguard/tests/wireguard_world.h"

namespace korvel::runner::wireguard_testing {
namespace {

using namespace std::chrono_literals;

constexpr char16_t kWireGuardService[] = u"WireGuardTunnel$KorvelVPN";
constexpr char16_t kAwgService[] = u"AmneziaWGTunnel$KorvelVPN-AWG";
constexpr char kAwgConfig[] = "C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf";

class BridgeLifecycleTest : public WireGuardWorld {
 protected:
  BridgeLifecycleTest() {
    files.putFile("C:\\Program Files\\KorvelVPN\\vpn\\amneziawg.exe", {'M', 'Z'});
    tools.onCall(sim::ToolCallKind::awgUninstall, [this](const sim::ToolCall&) { scm.remove(kAwgService); });
  }

  void putProtected(const std::string& folder, const std::string& file) {
    files.addFolder("C:\\ProgramData\\KorvelVPN");
    files.addFolder(folder);
    files.putFile(file, {'k'});
  }
  std::vector<sim::ToolCallKind> toolKinds() {
    std::vector<sim::ToolCallKind> kinds;
    for (const auto& call : tools.calls()) kinds.push_back(call.kind);
    return kinds;
  }
};

// What a runner that crashed with a tunnel up leaves: the tunnel services, their files, the
// packet adapter's default route, the IPv6 blackhole, a recorded DNS override, a lost
// default route.
TEST_F(BridgeLifecycleTest, AStartAfterACrashUndoesWhatTheEarlierRunLeft) {
  whileTimeMoves([this] { DestroyVpnBridge(bridge); });
  const auto before = tools.calls().size();

  scm.put(kWireGuardService, pw::ServiceState::running);
  putProtected("C:\\ProgramData\\KorvelVPN\\WireGuard", kConfigPath);
  scm.put(kAwgService, pw::ServiceState::stopped);
  putProtected("C:\\ProgramData\\KorvelVPN\\AWG2", kAwgConfig);
  const auto wintun = ip.addInterface({.alias = "wintun", .type = pw::InterfaceType::propVirtual});
  ipPort->createRoute({.luid = wintun, .destination = {*netstack::IpAddress::parse("0.0.0.0"), 0}, .metric = 0});
  for (const auto& row : ipPort->interfaceTable().value) {
    if (row.type == pw::InterfaceType::softwareLoopback) {
      ipPort->createRoute({.luid = row.luid, .destination = {*netstack::IpAddress::parse("::"), 0}, .metric = 1});
    }
  }
  ASSERT_EQ(dnsPort->setInterfaceDnsSettings(
                ethernet, {.flags = pw::kDnsSettingNameServer, .nameServer = "8.8.8.8,77.88.8.8"}),
            0u);
  system_dns::WriteDnsOverrideRecord(*registryPort, "Ethernet", std::nullopt);

  whileTimeMoves([this] { startBridge(); });

  const auto kinds = toolKinds();
  const std::vector<sim::ToolCallKind> started(kinds.begin() + static_cast<long>(before), kinds.end());
  EXPECT_EQ(started, (std::vector<sim::ToolCallKind>{sim::ToolCallKind::wireguardUninstall,
                                                     sim::ToolCallKind::awgUninstall}));
  clock.advance(1s);
  expectNothingLeft();
  EXPECT_FALSE(files.exists(kAwgConfig));
  EXPECT_TRUE(host.facet<sim::SimDns>().effectiveServers(ethernet).empty()) << "automatic again";
  EXPECT_FALSE(host.facet<sim::SimRegistry>().read(pw::RegistryHive::localMachine, system_dns::kProductKey,
                                                   system_dns::kDnsOverrideValue));
}

TEST_F(BridgeLifecycleTest, AShutdownTakesTheTunnelDownAndASecondFindsNothingToDo) {
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  clock.advance(1s);
  expectNothingLeft();
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
  EXPECT_EQ(toolKinds().back(), sim::ToolCallKind::wireguardUninstall);
  // No more calls are taken.
  EXPECT_EQ(run("wireguardStatus"), failure("SHUTTING_DOWN", "The VPN bridge is shutting down"));

  const auto calls = tools.calls().size();
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  EXPECT_EQ(tools.calls().size(), calls);
}

TEST_F(BridgeLifecycleTest, AShutdownRemovesAServiceThisRunDidNotInstall) {
  OpenBridgeLog(*bridge);
  scm.put(kWireGuardService, pw::ServiceState::running);
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  EXPECT_TRUE(logHas("Shutdown: removing leftover WireGuardTunnel$KorvelVPN"));
  clock.advance(1s);
  EXPECT_TRUE(serviceLines().empty());
}

}  // namespace
}  // namespace korvel::runner::wireguard_testing
