#include <gtest/gtest.h>

#include <mutex>

#include "windows/vpn_bridge/proxy_engine_methods.h"
#include "windows/vpn_bridge/xray/tests/proxy_world.h"

namespace korvel::runner::proxy_testing {
namespace {

class PacketAdapterTest : public ProxyWorld {
 protected:
  // A bring-up as an engine starts it, on a thread of its own with the engine lock held.
  std::optional<ChannelFailure> bringUp(proxy_adapter::PacketAdapterStart start, bool* undone) {
    std::optional<ChannelFailure> failure;
    whileTimeMoves([&] {
      std::lock_guard engine(bridge->engineLock);
      OpenBridgeLog(*bridge);
      auto context = ProxyEngineContextOf(*bridge);
      bridge->engineState = 1;
      start.undoEngine = [undone] { *undone = true; };
      failure = proxy_adapter::StartPacketAdapter(context.adapter, start);
    });
    return failure;
  }
  void tearDown() {
    whileTimeMoves([&] {
      std::lock_guard engine(bridge->engineLock);
      auto context = ProxyEngineContextOf(*bridge);
      proxy_adapter::TearDownProxyTunnel(context);
    });
  }
};

TEST_F(PacketAdapterTest, WithoutAGatewayNoHostRouteIsAddedButTheDefaultRouteIs) {
  ipPort->deleteRoute({.luid = ethernet,
                       .destination = {*netstack::IpAddress::parse("0.0.0.0"), 0},
                       .nextHop = *netstack::IpAddress::parse("192.168.1.1")});
  bridge->extraRouteAddresses = {"192.0.2.1"};
  bool undone = false;
  EXPECT_EQ(bringUp({.socksPort = 1080, .serverHost = "vpn.example", .firstStep = 2}, &undone), std::nullopt);
  EXPECT_FALSE(undone);
  EXPECT_EQ(routeLines(), (Lines{"wintun 0.0.0.0/0 on-link metric 1"}));
  EXPECT_EQ(bridge->serverRouteAddress, "");
  // Without further hosts (Hysteria) the list is not touched.
  EXPECT_EQ(bridge->extraRouteAddresses, (std::vector<std::string>{"192.0.2.1"}));
  EXPECT_EQ(bridge->engineState, 2);
  for (const char* line : {"step2: launching tun2socks", "step3: waiting 3s for wintun interface",
                           "step4: configuring wintun (IP Helper address + mtu)",
                           "step5: detecting gateway + resolving server", "step6: adding default route via wintun",
                           "step6b: blocking IPv6 (no IPv6 tunnel support)",
                           "step7: scheduling primary-adapter DNS hardening (background)"}) {
    EXPECT_TRUE(logHas(line)) << line;
  }
  bridge->extraRouteAddresses.clear();
  tearDown();
  EXPECT_TRUE(routeLines().empty());
  EXPECT_EQ(proxies.adapter(), 0u);
}

TEST_F(PacketAdapterTest, AnOldAdapterProcessEndsBeforeTheNextStartsAndFurtherHostsAreDeduplicated) {
  names.add("a.example", {*netstack::IpAddress::parse("198.51.100.4")});
  names.add("b.example", {*netstack::IpAddress::parse("198.51.100.4")});
  names.add("self.example", {*netstack::IpAddress::parse("203.0.113.9")});
  bool undone = false;
  const proxy_adapter::PacketAdapterStart start{
      .socksPort = 10807,
      .serverHost = "vpn.example",
      .furtherHosts = std::vector<std::string>{"vpn.example", "a.example", "b.example", "self.example", "nowhere"},
      .firstStep = 3};
  ASSERT_EQ(bringUp(start, &undone), std::nullopt);
  EXPECT_EQ(bridge->extraRouteAddresses, (std::vector<std::string>{"198.51.100.4", "198.51.100.4"}));
  ASSERT_EQ(bringUp(start, &undone), std::nullopt);
  EXPECT_EQ(runningPrograms(), (Lines{"tun2socks.exe"}));
  EXPECT_FALSE(undone);
  tearDown();
  EXPECT_EQ(routeLines(), (Lines{kDefaultRoute}));
  EXPECT_TRUE(runningPrograms().empty());
}

}  // namespace
}  // namespace korvel::runner::proxy_testing
