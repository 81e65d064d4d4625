#include <gtest/gtest.h>

#include "lib/json/reader.h"
#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/xray/tests/proxy_world.h"
#include "windows/vpn_bridge/xray/xray_confinement.h"

namespace korvel::runner::proxy_testing {
namespace {

using namespace std::chrono_literals;
using sim::ToolCallKind;

const std::string kXrayCall = std::string("xray.exe ") + kXrayConfigPath;

class XrayTunnelTest : public ProxyWorld {};

TEST_F(XrayTunnelTest, ConnectCarriesTheDefaultRouteThroughTheAdapterAndDisconnectUndoesAll) {
  ASSERT_EQ(xrayConnect(), MethodOutcome::success(true));

  ASSERT_NE(proxies.adapter(), 0u);
  // Only the outbound's server is kept outside the tunnel; the DNS server object is not.
  EXPECT_EQ(routeLines(), (Lines{kDefaultRoute, "Ethernet 203.0.113.9/32 via 192.168.1.1 metric 1",
                                 "wintun 0.0.0.0/0 on-link metric 1"}));
  EXPECT_EQ(routeLines(pw::IpFamily::ipv6), (Lines{"Loopback Pseudo-Interface 1 ::/0 on-link metric 1"}));
  EXPECT_EQ(wintunAddresses(), (Lines{"198.18.0.1/30"}));
  EXPECT_EQ(toolCalls(), (Lines{kXrayCall, "tun2socks.exe 10807"}));
  EXPECT_EQ(runningPrograms(), (Lines{"xray.exe", "tun2socks.exe"}));
  const auto stored = files.read(kXrayConfigPath);
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::string(stored->begin(), stored->end()), *xray::ConfineXrayConfig(kVlessConfig, 1 << 20));
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "vless");
  EXPECT_EQ(bridge->serverRouteAddress, "203.0.113.9");
  EXPECT_EQ(run("status"), MethodOutcome::success("connected"));
  EXPECT_TRUE(logHas("=== Connect() called, protocol=vless ==="));
  EXPECT_TRUE(logHas("step2: waiting for xray socks port 10807"));
  EXPECT_TRUE(logHas("step7: adding default route via wintun"));
  EXPECT_TRUE(logHas("=== Connect() done: kConnected ==="));

  ASSERT_EQ(run("disconnect"), MethodOutcome::success(true));
  expectNothingLeftOfTheProxyTunnel();
  EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
  // Again with nothing up: every step runs and nothing fails.
  EXPECT_EQ(run("disconnect"), MethodOutcome::success(true));
}

// A document that opens its inbound to the network and names its own log files: the engine
// is handed one that listens on loopback only and keeps no log file of the document's.
TEST_F(XrayTunnelTest, TheEngineGetsOnlyLoopbackListenersAndNoForeignLogFiles) {
  const std::string config = R"({
    "log": {"access": "C:\\Windows\\System32\\drivers\\etc\\hosts", "error": "/etc/cron.d/x", "loglevel": "info"},
    "api": {"tag": "api", "listen": "0.0.0.0:10085", "services": ["HandlerService"]},
    "inbounds": [{"listen": "0.0.0.0", "port": 10807, "protocol": "socks", "settings": {"auth": "noauth"}},
                 {"port": 8080, "protocol": "http"}],
    "outbounds": [{"protocol": "vless", "settings": {"vnext": [{"address": "vpn.example", "port": 443}]}}]
  })";
  ASSERT_EQ(xrayConnect(config), MethodOutcome::success(true));
  const auto stored = files.read(kXrayConfigPath);
  ASSERT_TRUE(stored);
  const auto document = json::readBounded(std::string(stored->begin(), stored->end()), 1 << 20);
  ASSERT_TRUE(document);
  const json::Json& inbounds = document->at("inbounds");
  EXPECT_EQ(inbounds.at(0).value("listen", ""), "127.0.0.1");
  EXPECT_EQ(inbounds.at(1).value("listen", ""), "127.0.0.1");
  EXPECT_EQ(document->value("log", json::Json()), json::Json({{"loglevel", "info"}}));
  EXPECT_FALSE(document->contains("api"));
  EXPECT_EQ(toolCalls(), (Lines{kXrayCall, "tun2socks.exe 10807"}));
  ASSERT_EQ(run("disconnect"), MethodOutcome::success(true));
  expectNothingLeftOfTheProxyTunnel();
}

TEST_F(XrayTunnelTest, EveryFailedBringUpAnswersItsErrorAndLeavesNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string config;
    MethodOutcome answer;
  };
  const std::string noServer = R"({"inbounds": [{"protocol": "socks", "port": 10807}], "outbounds": []})";
  const std::vector<Case> cases{
      {"xray.exe missing", [this] { filePort->remove(kXrayExe); }, kVlessConfig,
       failure("MISSING_BINARY", std::string("xray.exe not found in ") + bridge_testing::kVpnFolder)},
      {"tun2socks.exe missing", [this] { filePort->remove(kTun2socksExe); }, kVlessConfig,
       failure("MISSING_BINARY", std::string("tun2socks.exe not found in ") + bridge_testing::kVpnFolder)},
      {"xray.exe cannot start", [this] { host.facet<sim::SimProcesses>().failStart("xray.exe", 5); },
       kVlessConfig, failure("LAUNCH_FAILED", "Failed to start xray.exe")},
      {"tun2socks.exe cannot start",
       [this] { host.facet<sim::SimProcesses>().failStart("tun2socks.exe", 5); }, kVlessConfig,
       failure("LAUNCH_FAILED", "Failed to start tun2socks.exe")},
      {"socks listener never opens", [this] { proxies.script({.socksPort = 10807, .listenAfter = {}}); },
       kVlessConfig, failure("TIMEOUT", "xray did not start within 15 seconds")},
      {"xray.exe refuses a configuration it does not support",
       [this] {
         tools.script(ToolCallKind::xrayRun, {.exitCode = 3, .runsFor = 200ms});
         proxies.script({.socksPort = 10807, .listenAfter = {}});
       },
       kVlessConfig, failure("INVALID_CONFIG", "xray.exe: the configuration is not supported in this version")},
      {"xray.exe ends otherwise before it listens",
       [this] {
         tools.script(ToolCallKind::xrayRun, {.exitCode = 2, .runsFor = 200ms});
         proxies.script({.socksPort = 10807, .listenAfter = {}});
       },
       kVlessConfig, failure("TIMEOUT", "xray did not start within 15 seconds")},
      {"tun2socks exits early",
       [this] {
         tools.script(ToolCallKind::tun2socksRun, {.exitCode = 1, .runsFor = 400ms});
         proxies.script({.socksPort = 10807, .adapterAfter = {}});
       },
       kVlessConfig, failure("CONNECT_FAILED", "tun2socks.exe exited prematurely with code 1")},
      {"adapter never appears", [this] { proxies.script({.socksPort = 10807, .adapterAfter = {}}); },
       kVlessConfig, failure("CONNECT_FAILED", "Adapter wintun did not appear within 3 s")},
      {"no default route", [this] { ip.failNext(sim::IpHelperCall::createRoute, 5); }, noServer,
       failure("CONNECT_FAILED", "Could not add the default route via wintun: " + pw::Win32ErrorText(5))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(xrayConnect(c.config), c.answer);
    expectNothingLeftOfTheProxyTunnel();
    EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
    // The next bring-up works again.
    files.putFile(kXrayExe, {'M', 'Z'});
    files.putFile(kTun2socksExe, {'M', 'Z'});
    host.facet<sim::SimProcesses>().failStart("xray.exe", 0);
    host.facet<sim::SimProcesses>().failStart("tun2socks.exe", 0);
    tools.script(ToolCallKind::xrayRun, {.runsFor = std::nullopt});
    tools.script(ToolCallKind::tun2socksRun, {.runsFor = std::nullopt});
    proxies.script({.socksPort = 10807});
    ASSERT_EQ(xrayConnect(), MethodOutcome::success(true));
    ASSERT_EQ(run("disconnect"), MethodOutcome::success(true));
    expectNothingLeftOfTheProxyTunnel();
  }
}

TEST_F(XrayTunnelTest, ArgumentsAreJudgedBeforeAnythingChanges) {
  EXPECT_EQ(xrayConnect(kVlessConfig, "vmess"),
            failure("UNSUPPORTED_PROTOCOL", "Protocol is not supported by the Xray bridge"));
  EXPECT_EQ(xrayConnect(kVlessConfig, "XRAY"),
            failure("UNSUPPORTED_PROTOCOL", "Protocol is not supported by the Xray bridge"));
  EXPECT_EQ(xrayConnect("", "xray"), failure("INVALID_CONFIG", "Xray config must not be empty"));
  EXPECT_EQ(xrayConnect("{not json", "xray"), failure("INVALID_CONFIG", "Xray config is not a JSON object"));
  EXPECT_TRUE(toolCalls().empty());
  expectNothingLeftOfTheProxyTunnel();
}

TEST_F(XrayTunnelTest, TheStatusFollowsTheRunningProcesses) {
  for (const char* program : {"xray.exe", "tun2socks.exe"}) {
    SCOPED_TRACE(program);
    ASSERT_EQ(xrayConnect(), MethodOutcome::success(true));
    crash(program);
    EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
    expectNothingLeftOfTheProxyTunnel();
    EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
  }
}

TEST_F(XrayTunnelTest, EveryOutboundServerKeepsAHostRouteAndNothingElseDoes) {
  names.add("cdn.example", {*netstack::IpAddress::parse("198.51.100.4")});
  names.add("same.example", {*netstack::IpAddress::parse("203.0.113.9")});
  const std::string config = R"({
    "inbounds": [{"protocol": "socks", "port": 10807}],
    "routing": {"rules": [{"address": "10.1.2.3"}]},
    "outbounds": [{"protocol": "vless", "settings": {"vnext": [{"address": "vpn.example", "port": 443}]}},
                  {"protocol": "shadowsocks", "settings": {"servers": [{"address": "cdn.example", "port": 8388},
                                                                       {"address": "same.example", "port": 1},
                                                                       {"address": "127.0.0.1", "port": 2}]}}]
  })";
  ASSERT_EQ(xrayConnect(config, "shadowsocks"), MethodOutcome::success(true));
  EXPECT_EQ(routeLines(), (Lines{kDefaultRoute, "Ethernet 203.0.113.9/32 via 192.168.1.1 metric 1",
                                 "Ethernet 198.51.100.4/32 via 192.168.1.1 metric 1",
                                 "wintun 0.0.0.0/0 on-link metric 1"}));
  EXPECT_EQ(bridge->extraRouteAddresses, (std::vector<std::string>{"198.51.100.4"}));
  EXPECT_TRUE(logHas("server: vpn.example:443"));
  EXPECT_TRUE(logHas("server: cdn.example:8388"));
  ASSERT_EQ(run("disconnect"), MethodOutcome::success(true));
  expectNothingLeftOfTheProxyTunnel();
}

TEST_F(XrayTunnelTest, ASecondConnectReplacesTheFirstTunnel) {
  ASSERT_EQ(xrayConnect(), MethodOutcome::success(true));
  ASSERT_EQ(xrayConnect(kVlessConfig, "xray"), MethodOutcome::success(true));
  EXPECT_EQ(runningPrograms(), (Lines{"xray.exe", "tun2socks.exe"}));
  EXPECT_EQ(bridge->activeProtocol, "xray");
  EXPECT_EQ(routeLines(), (Lines{kDefaultRoute, "Ethernet 203.0.113.9/32 via 192.168.1.1 metric 1",
                                 "wintun 0.0.0.0/0 on-link metric 1"}));
  ASSERT_EQ(run("disconnect"), MethodOutcome::success(true));
  expectNothingLeftOfTheProxyTunnel();
}

TEST_F(XrayTunnelTest, AnotherEnginesTunnelIsNeitherReplacedNorTakenDown) {
  ASSERT_EQ(connect(), MethodOutcome::success(true));  // WireGuard
  const auto filters = wfp.filters().size();
  ASSERT_GT(filters, 0u);
  EXPECT_EQ(xrayConnect(), failure("CONNECT_FAILED",
                                   "Another tunnel (wireguard) is running; disconnect it before starting Xray"));
  EXPECT_EQ(run("disconnect"), MethodOutcome::success(true));
  EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
  EXPECT_EQ(bridge->activeProtocol, "wireguard");
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->serverRouteAddress, "198.51.100.7");
  EXPECT_EQ(run("wireguardStatus"), MethodOutcome::success("connected"));
  // Its DNS limit stays in force.
  EXPECT_EQ(wfp.filters().size(), filters);
  EXPECT_TRUE(runningPrograms().empty());
  ASSERT_EQ(run("wireguardDisconnect"), MethodOutcome::success(true));
}

TEST_F(XrayTunnelTest, ShutdownTakesARunningTunnelDownAndStartUpRemovesALeftoverConfiguration) {
  ASSERT_EQ(xrayConnect(), MethodOutcome::success(true));
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  expectNothingLeftOfTheProxyTunnel();

  // A crashed run's file with the servers' credentials.
  files.putFile(kXrayConfigPath, {'{', '}'});
  whileTimeMoves([this] { DestroyVpnBridge(bridge); });
  whileTimeMoves([this] { startBridge(); });
  EXPECT_FALSE(files.exists(kXrayConfigPath));
}

}  // namespace
}  // namespace korvel::runner::proxy_testing
