// The app's WireGuard driver brings a tunnel up and down through the runner's bridge: the
// runner's sim port bundle and channel registration as the program makes them, the shipped
// outside tools of a simulated Windows host, and one virtual clock for the app's polls and
// the bridge's waits. Afterwards the host holds nothing the connect made.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/protocols/windows/windows_vpn_protocol.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/win/dns/sim_dns.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/services/sim_service_manager.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "platform/win/sim/tools/sim_tools.h"
#include "platform/win/sim/tools/sim_wireguard_tool.h"
#include "platform/win/wfp/sim_wfp.h"
#include "windows/host/export/artifact_export_channel.h"
#include "windows/host/login/launch_at_login_channel.h"
#include "windows/host/window/register_bridge_channels.h"
#include "windows/host/window/runner_ports.h"
#include "windows/vpn_bridge/lifecycle/bridge_lifecycle.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::testing {
namespace {

using namespace std::chrono_literals;
namespace pw = platform::win;
namespace sim = platform::win::sim;
using app::ConnectionStatus;
using app::ConnectResult;
using app::ConnectResultReason;
using app::VPNProtocolType;
using app::WindowsVPNProtocol;

constexpr char kConfig[] =
    "[Interface]\nPrivateKey = a\nAddress = 10.8.0.2/32\nDNS = 10.8.0.1\n[Peer]\nPublicKey = b\n"
    "AllowedIPs = 0.0.0.0/0\nEndpoint = 198.51.100.7:51820\n";
constexpr char kConfigPath[] = "C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf";

class WireGuardThroughTheBridgeTest : public app::testing::AppLoopTest {
 protected:
  WireGuardThroughTheBridgeTest() {
    fs.addFolder("C:\\Program Files\\KorvelVPN\\vpn");
    fs.putFile("C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe", {'M', 'Z'});
    fs.putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {'M', 'Z'});
    fs.addFolder("C:\\ProgramData");
    tools.install();
    const auto ethernet = ip.addInterface({.alias = "Ethernet", .description = "Intel(R) Ethernet Connection"});
    host.facet<sim::SimDns>().addInterface(ethernet);
    ports.ip->createUnicastAddress(
        {.luid = ethernet, .address = *netstack::IpAddress::parse("192.168.1.20"), .onLinkPrefixLength = 24});
    ports.ip->createRoute({.luid = ethernet,
                           .destination = {*netstack::IpAddress::parse("0.0.0.0"), 0},
                           .nextHop = *netstack::IpAddress::parse("192.168.1.1"),
                           .metric = 0});
    ip.addInterface({.alias = "Loopback Pseudo-Interface 1", .type = pw::InterfaceType::softwareLoopback});

    bridge = runner::InitVpnBridge(runner::BridgeContextOf(ports));
    runner::RegisterBridgeChannels(*bridge, messenger, artifactExport, launchAtLogin);
    WindowsVPNProtocol::configure({.messenger = &messenger, .executor = &executor});
  }
  ~WireGuardThroughTheBridgeTest() override {
    WindowsVPNProtocol::configure({});
    runner::DestroyVpnBridge(bridge);
  }

  // Runs the app's loop and the bridge's workers until the future is ready: virtual time
  // moves on only while no worker is busy outside a wait.
  template <class T>
  T drive(toolkit::async::Future<T> future) {
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!future.isReady() && std::chrono::steady_clock::now() < limit) {
      executor.pumpIo(1ms);
      if (future.isReady()) break;
      if (bridge->workers.workersInFlight() == 0 || waits.awaitParked(1, 1ms)) clock.advance(10ms);
    }
    EXPECT_TRUE(future.isReady());
    return future.isReady() ? future.value() : T{};
  }

  std::vector<std::string> ipv4Routes() {
    std::vector<std::string> lines;
    for (const auto& row : ports.ip->routeTable(pw::IpFamily::ipv4).value) {
      if (row.protocol == pw::RouteProtocol::local) continue;
      lines.push_back(row.destination.address.toString() + "/" + std::to_string(row.destination.length) + " via " +
                      row.nextHop.toString());
    }
    return lines;
  }
  std::size_t ipv6Routes() {
    std::size_t count = 0;
    for (const auto& row : ports.ip->routeTable(pw::IpFamily::ipv6).value) count += row.protocol != pw::RouteProtocol::local;
    return count;
  }

  sim::SimHost host{clock};
  sim::SimFileSystem& fs = host.facet<sim::SimFileSystem>();
  sim::SimIpHelper& ip = host.facet<sim::SimIpHelper>();
  sim::SimServiceManager& scm = host.facet<sim::SimServiceManager>();
  sim::SimTools& tools = host.facet<sim::SimTools>();
  sim::SimWfp& wfp = host.facet<sim::SimWfp>();
  sim::SimWaits& waits = host.facet<sim::SimWaits>();
  sim::SimWireGuardTool wireguard{host};
  runner::RunnerPorts ports = runner::makeSimRunnerPorts(host, executor);
  toolkit::channels::BinaryMessenger messenger{executor};
  runner::ArtifactExportChannel artifactExport{*ports.saveDialogs, *ports.files, *ports.identity};
  runner::LaunchAtLoginChannel launchAtLogin{*ports.scheduler, *ports.identity, *ports.files};
  std::unique_ptr<runner::VpnBridge> bridge;
};

TEST_F(WireGuardThroughTheBridgeTest, TheDriverConnectsPollsAndDisconnectsAndNothingIsLeft) {
  WindowsVPNProtocol driver(VPNProtocolType::wireguard);
  EXPECT_EQ(drive(driver.connect(kConfig)), (ConnectResult{ConnectResultReason::success, std::nullopt}));

  // Up: the service runs, the server is reached beside the tunnel, DNS and IPv6 cannot leak.
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::connected);
  ASSERT_TRUE(scm.find(u"WireGuardTunnel$KorvelVPN"));
  EXPECT_EQ(scm.find(u"WireGuardTunnel$KorvelVPN")->state, pw::ServiceState::running);
  EXPECT_EQ(ipv4Routes(), (std::vector<std::string>{"0.0.0.0/0 via 192.168.1.1", "198.51.100.7/32 via 192.168.1.1"}));
  EXPECT_EQ(ipv6Routes(), 1u);
  EXPECT_FALSE(wfp.filters().empty());
  EXPECT_TRUE(fs.exists(kConfigPath));

  EXPECT_TRUE(drive(driver.disconnect()));
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  EXPECT_TRUE(scm.services().empty());
  EXPECT_EQ(ipv4Routes(), (std::vector<std::string>{"0.0.0.0/0 via 192.168.1.1"}));
  EXPECT_EQ(ipv6Routes(), 0u);
  EXPECT_TRUE(wfp.filters().empty());
  EXPECT_EQ(wfp.openSessions(), 0u);
  EXPECT_FALSE(fs.exists(kConfigPath));
  EXPECT_FALSE(fs.folderExists("C:\\ProgramData\\KorvelVPN"));
  EXPECT_EQ(wireguard.adapter(), 0u);
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::testing
