// The app's WireGuard driver brings a tunnel up and down through the runner's bridge: the
// runner's sim port bundle and channel registration as the program makes them, the shipped
// outside tools of a simulated Windows host, and one virtual clock for the app's polls and
// the bridge's waits. Afterwards the host holds nothing the connect made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/sim/tools/sim_wireguard_tool.h"
#include "testing/bridge_e2e/tests/driver_bridge_world.h"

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

class WireGuardThroughTheBridgeTest : public DriverBridgeWorld {
 protected:
  WireGuardThroughTheBridgeTest() { fs.putFile("C:\\Program Files\\KorvelVPN\\vpn\\wireguard.exe", {'M', 'Z'}); }

  sim::SimWireGuardTool wireguard{host};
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
