// The app's OpenVPN driver (OpenVPN and SoftEther profiles) brings a tunnel up and down
// through the runner's bridge: the runner's sim port bundle and channel registration as the
// program makes them, the shipped outside tools of a simulated Windows host (tapctl.exe
// making the adapter, openvpn.exe reporting the negotiation in its log), and one virtual
// clock for the app's polls and the bridge's waits. Afterwards the host holds nothing the
// connect made.

#include <string>
#include <vector>

#include "platform/win/text/utf_conversion.h"
#include "testing/bridge_e2e/tests/driver_bridge_world.h"

namespace korvel::testing {
namespace {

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

class OpenVpnThroughTheBridgeTest : public DriverBridgeWorld {
 protected:
  OpenVpnThroughTheBridgeTest() {
    fs.putFile(std::string(kDriverVpnFolder) + "\\openvpn.exe", {'M', 'Z'});
    fs.putFile(std::string(kDriverVpnFolder) + "\\tapctl.exe", {'M', 'Z'});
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
