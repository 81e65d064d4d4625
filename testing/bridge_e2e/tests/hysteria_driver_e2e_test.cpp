// The app's Hysteria driver brings a tunnel up and down through the runner's bridge: the
// client library's handshake, tun2socks.exe on its listener, the default route into the
// adapter with the server kept outside; a refused handshake is answered as failed and
// leaves nothing.

#include "testing/bridge_e2e/tests/proxy_bridge_world.h"

namespace korvel::testing::proxy_e2e {
namespace {

using app::ConnectionStatus;
using app::ConnectResult;
using app::ConnectResultReason;
using app::VPNProtocolType;
using app::WindowsVPNProtocol;

constexpr char kYaml[] = "server: hy.example:443\nauth: secret\ntls:\n  sni: hy.example\n";

class HysteriaThroughTheBridgeTest : public ProxyBridgeWorld {};

TEST_F(HysteriaThroughTheBridgeTest, TheDriverConnectsPollsAndDisconnectsAndNothingIsLeft) {
  WindowsVPNProtocol driver(VPNProtocolType::hysteria);
  EXPECT_EQ(drive(driver.connect(kYaml)), (ConnectResult{ConnectResultReason::success, std::nullopt}));

  EXPECT_EQ(drive(driver.status()), ConnectionStatus::connected);
  EXPECT_EQ(ipv4Routes(), (Lines{"Ethernet 0.0.0.0/0", "Ethernet 198.51.100.40/32", "wintun 0.0.0.0/0"}));
  EXPECT_EQ(runningPrograms(), (Lines{"tun2socks.exe"}));
  EXPECT_TRUE(hysteria.running());
  ASSERT_FALSE(hysteria.calls().empty());
  EXPECT_EQ(hysteria.calls().front().config, kYaml);

  EXPECT_TRUE(drive(driver.disconnect()));
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
  EXPECT_EQ(hysteria.outstandingAnswers(), 0);
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(HysteriaThroughTheBridgeTest, ARefusedHandshakeIsAFailedConnectThatLeavesNothing) {
  hysteria.script({.reply = "ERR authentication failed"});
  WindowsVPNProtocol driver(VPNProtocolType::hysteria);
  const ConnectResult result = drive(driver.connect(kYaml));
  EXPECT_EQ(result.reason, ConnectResultReason::unknown);
  ASSERT_TRUE(result.detail);
  EXPECT_NE(result.detail->find("authentication failed"), std::string::npos) << *result.detail;
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
}

TEST_F(HysteriaThroughTheBridgeTest, AClientThatStopsReadsDisconnectedAndLeavesNothing) {
  WindowsVPNProtocol driver(VPNProtocolType::hysteria);
  ASSERT_EQ(drive(driver.connect(kYaml)).reason, ConnectResultReason::success);
  hysteria.clientDies();
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
}

}  // namespace
}  // namespace korvel::testing::proxy_e2e
