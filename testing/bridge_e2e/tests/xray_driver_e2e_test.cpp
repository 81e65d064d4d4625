// The app's driver of the proxy family brings an Xray tunnel up and down through the
// runner's bridge: the share link becomes the engine document, xray.exe and tun2socks.exe
// run, the default route goes into the adapter with the server kept outside, and afterwards
// the host holds nothing the connect made. A bring-up that fails is answered as failed and
// undone.

#include "testing/bridge_e2e/tests/proxy_bridge_world.h"

namespace korvel::testing::proxy_e2e {
namespace {

using app::ConnectionStatus;
using app::ConnectResult;
using app::ConnectResultReason;
using app::VPNProtocolType;
using app::WindowsVPNProtocol;

constexpr char kLink[] = "vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.30:8443?security=none&type=tcp#Helsinki";

class XrayThroughTheBridgeTest : public ProxyBridgeWorld {
 protected:
  XrayThroughTheBridgeTest() { proxies.script({.socksPort = 10807}); }
};

TEST_F(XrayThroughTheBridgeTest, TheDriverConnectsPollsAndDisconnectsAndNothingIsLeft) {
  WindowsVPNProtocol driver(VPNProtocolType::vless);
  EXPECT_EQ(drive(driver.connect(kLink)), (ConnectResult{ConnectResultReason::success, std::nullopt}));

  EXPECT_EQ(drive(driver.status()), ConnectionStatus::connected);
  EXPECT_EQ(ipv4Routes(), (Lines{"Ethernet 0.0.0.0/0", "Ethernet 203.0.113.30/32", "wintun 0.0.0.0/0"}));
  EXPECT_EQ(ipv6Routes(), 1u);
  EXPECT_EQ(runningPrograms(), (Lines{"xray.exe", "tun2socks.exe"}));
  EXPECT_TRUE(fs.exists("C:\\ProgramData\\KorvelVPN\\Xray\\active_config.json"));
  EXPECT_EQ(bridge->activeProtocol, "vless");

  EXPECT_TRUE(drive(driver.disconnect()));
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(XrayThroughTheBridgeTest, ABringUpWhoseAdapterNeverAppearsFailsAndIsUndone) {
  proxies.script({.socksPort = 10807, .adapterAfter = std::nullopt});
  WindowsVPNProtocol driver(VPNProtocolType::vless);
  const ConnectResult result = drive(driver.connect(kLink));
  EXPECT_EQ(result.reason, ConnectResultReason::unknown);
  ASSERT_TRUE(result.detail);
  EXPECT_NE(result.detail->find("did not appear"), std::string::npos) << *result.detail;
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
}

TEST_F(XrayThroughTheBridgeTest, ACrashedEngineReadsDisconnectedAndLeavesNothing) {
  WindowsVPNProtocol driver(VPNProtocolType::vless);
  ASSERT_EQ(drive(driver.connect(kLink)).reason, ConnectResultReason::success);
  auto& processes = host.facet<sim::SimProcesses>();
  for (const auto id : processes.running()) {
    if (processes.find(id)->launch.program == "xray.exe") processes.terminate(id, 3);
  }
  EXPECT_EQ(drive(driver.status()), ConnectionStatus::disconnected);
  expectNothingLeft();
}

}  // namespace
}  // namespace korvel::testing::proxy_e2e
