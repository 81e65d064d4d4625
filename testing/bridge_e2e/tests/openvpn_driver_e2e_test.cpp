// The app's OpenVPN driver (OpenVPN and SoftEther profiles) brings a tunnel up and down
// through the runner's bridge: the runner's sim port bundle and channel registration as the
// program makes them, the shipped outside tools of a simulated Windows host (tapctl.exe
// making the adapter, openvpn.exe reporting the negotiation in its log), and one virtual
// clock for the app's polls and the bridge's waits. Afterwards the host holds nothing the
// connect made.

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
#include "platform/win/process/sim_processes.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/sim_waits.h"
#include "platform/win/sim/tools/sim_tools.h"
#include "platform/win/text/utf_conversion.h"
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

constexpr char kProfile[] =
    "client\ndev tun\nproto udp\nremote 198.51.100.9 1194\n<auth-user-pass>\nuser\nsecret\n</auth-user-pass>\n";
constexpr char kProfilePath[] = "C:\\ProgramData\\KorvelVPN\\OpenVPN\\openvpn.ovpn";
constexpr char kNegotiated[] = "2026-12-31 05:00:03 Initialization Sequence Completed\n";

class OpenVpnThroughTheBridgeTest : public app::testing::AppLoopTest {
 protected:
  OpenVpnThroughTheBridgeTest() {
    fs.addFolder("C:\\Program Files\\KorvelVPN\\vpn");
    fs.putFile("C:\\Program Files\\KorvelVPN\\vpn\\openvpn.exe", {'M', 'Z'});
    fs.putFile("C:\\Program Files\\KorvelVPN\\vpn\\tapctl.exe", {'M', 'Z'});
    fs.putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {'M', 'Z'});
    fs.addFolder("C:\\ProgramData");
    tools.install();
    tools.onCall(sim::ToolCallKind::tapctlCreate, [this](const sim::ToolCall&) {
      if (adapter == 0) adapter = ip.addInterface({.alias = "KorvelVPN-OVPN", .description = "Wintun Userspace Tunnel"});
    });
    tools.onCall(sim::ToolCallKind::tapctlDelete, [this](const sim::ToolCall&) {
      if (adapter != 0) ip.removeInterface(adapter);
      adapter = 0;
    });
    tools.onCall(sim::ToolCallKind::openvpnRun, [this](const sim::ToolCall& call) {
      if (negotiates) fs.putFile(pw::strictUtf8FromUtf16(call.operands[1]), {kNegotiated, kNegotiated + sizeof kNegotiated - 1});
    });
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
  ~OpenVpnThroughTheBridgeTest() override {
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

  void expectNothingLeft() {
    EXPECT_EQ(ipv4Routes(), (std::vector<std::string>{"0.0.0.0/0 via 192.168.1.1"}));
    EXPECT_EQ(ipv6Routes(), 0u);
    EXPECT_TRUE(wfp.filters().empty());
    EXPECT_EQ(adapter, 0u);
    EXPECT_TRUE(processes.running().empty());
    EXPECT_FALSE(fs.exists(kProfilePath));
    EXPECT_FALSE(fs.folderExists("C:\\ProgramData\\KorvelVPN"));
  }

  sim::SimHost host{clock};
  sim::SimFileSystem& fs = host.facet<sim::SimFileSystem>();
  sim::SimIpHelper& ip = host.facet<sim::SimIpHelper>();
  sim::SimTools& tools = host.facet<sim::SimTools>();
  sim::SimProcesses& processes = host.facet<sim::SimProcesses>();
  sim::SimWfp& wfp = host.facet<sim::SimWfp>();
  sim::SimWaits& waits = host.facet<sim::SimWaits>();
  runner::RunnerPorts ports = runner::makeSimRunnerPorts(host, executor);
  toolkit::channels::BinaryMessenger messenger{executor};
  runner::ArtifactExportChannel artifactExport{*ports.saveDialogs, *ports.files, *ports.identity};
  runner::LaunchAtLoginChannel launchAtLogin{*ports.scheduler, *ports.identity, *ports.files};
  std::unique_ptr<runner::VpnBridge> bridge;
  pw::InterfaceLuid adapter = 0;
  bool negotiates = true;
};

TEST_F(OpenVpnThroughTheBridgeTest, TheDriverConnectsPollsAndDisconnectsBothKindsAndNothingIsLeft) {
  for (const auto kind : {VPNProtocolType::openvpn, VPNProtocolType::softether}) {
    WindowsVPNProtocol driver(kind);
    EXPECT_EQ(drive(driver.connect(kProfile)), (ConnectResult{ConnectResultReason::success, std::nullopt}));

    // Up: the program runs over its adapter, the server is reached beside the tunnel, IPv6
    // cannot leak, the profile is stored where only the system reads it.
    EXPECT_EQ(drive(driver.status()), ConnectionStatus::connected);
    EXPECT_NE(adapter, 0u);
    EXPECT_EQ(processes.running().size(), 1u);
    EXPECT_EQ(ipv4Routes(),
              (std::vector<std::string>{"0.0.0.0/0 via 192.168.1.1", "198.51.100.9/32 via 192.168.1.1"}));
    EXPECT_EQ(ipv6Routes(), 1u);
    EXPECT_TRUE(fs.exists(kProfilePath));

    EXPECT_TRUE(drive(driver.disconnect()));
    EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
    expectNothingLeft();
  }
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(OpenVpnThroughTheBridgeTest, AProgramThatNeverNegotiatesFailsTheDriversConnectAndIsUndone) {
  negotiates = false;
  WindowsVPNProtocol driver(VPNProtocolType::openvpn);
  const ConnectResult result = drive(driver.connect(kProfile));
  EXPECT_EQ(result.reason, ConnectResultReason::unknown);
  ASSERT_TRUE(result.detail);
  EXPECT_NE(result.detail->find("OpenVPN did not negotiate the tunnel within 30 s"), std::string::npos) << *result.detail;
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(OpenVpnThroughTheBridgeTest, AProgramThatEndsAfterTheConnectReadsAsDisconnectedAndTheStopCleansUp) {
  WindowsVPNProtocol driver(VPNProtocolType::openvpn);
  ASSERT_EQ(drive(driver.connect(kProfile)), (ConnectResult{ConnectResultReason::success, std::nullopt}));
  for (const auto id : processes.running()) processes.terminate(id, 1);
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  EXPECT_TRUE(drive(driver.disconnect()));
  expectNothingLeft();
}

}  // namespace
}  // namespace korvel::testing
