#include <gtest/gtest.h>

#include "platform/win/sim/tools/sim_hysteria_library.h"
#include "windows/vpn_bridge/hysteria/hysteria_config.h"
#include "windows/vpn_bridge/xray/tests/proxy_world.h"

namespace korvel::runner::proxy_testing {
namespace {

using namespace std::chrono_literals;

constexpr char kLibrary[] = "C:\\Program Files\\KorvelVPN\\vpn\\quillon_core.dll";
constexpr char kYaml[] = "server: vpn.example:443\nauth: secret\ntls:\n  sni: vpn.example\n";

class HysteriaTunnelTest : public ProxyWorld {
 protected:
  HysteriaTunnelTest() {
    files.putFile(kLibrary, {'M', 'Z'});
    bridge->modules = modules.get();
  }
  MethodOutcome hysteriaConnect(const std::string& config = kYaml) {
    return run("hysteriaConnect", EncodableMap{{"config", config}});
  }
  Lines libraryCalls() {
    Lines names;
    for (const auto& call : hysteria.calls()) names.push_back(call.name);
    return names;
  }
  void expectNothingLeft() {
    expectNothingLeftOfTheProxyTunnel();
    EXPECT_FALSE(hysteria.running());
    EXPECT_EQ(hysteria.outstandingAnswers(), 0);
  }

  sim::SimHysteriaLibrary& hysteria = host.facet<sim::SimHysteriaLibrary>();
  std::unique_ptr<pw::ModulePort> modules = sim::makeSimModulePort(host);
};

TEST_F(HysteriaTunnelTest, ConnectRunsTheHandshakeThenTheAdapterAndDisconnectUndoesAll) {
  ASSERT_EQ(hysteriaConnect(), MethodOutcome::success(true));
  ASSERT_FALSE(hysteria.calls().empty());
  EXPECT_EQ(hysteria.calls()[0].config, kYaml);
  EXPECT_EQ(hysteria.calls()[0].listen, "127.0.0.1:0");
  EXPECT_EQ(toolCalls(), (Lines{"tun2socks.exe 40123"}));
  EXPECT_EQ(routeLines(), (Lines{kDefaultRoute, "Ethernet 203.0.113.9/32 via 192.168.1.1 metric 1",
                                 "wintun 0.0.0.0/0 on-link metric 1"}));
  EXPECT_EQ(bridge->activeProtocol, "hysteria2");
  EXPECT_EQ(run("hysteriaStatus"), MethodOutcome::success("connected"));
  EXPECT_EQ(run("status"), MethodOutcome::success("disconnected"));
  EXPECT_TRUE(logHas("step1: handshake OK, local socks5=127.0.0.1:40123"));
  EXPECT_TRUE(logHas("step6: adding default route via wintun"));
  EXPECT_TRUE(logHas("=== HysteriaConnect() done: kConnected ==="));

  ASSERT_EQ(run("hysteriaDisconnect"), MethodOutcome::success(true));
  expectNothingLeft();
  EXPECT_EQ(run("hysteriaStatus"), MethodOutcome::success("disconnected"));
}

TEST_F(HysteriaTunnelTest, FailedHandshakesAndBringUpsAnswerTheirErrorAndLeaveNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    MethodOutcome answer;
  };
  const std::vector<Case> cases{
      {"ERR reply", [this] { hysteria.script({.reply = "ERR auth failed"}); },
       failure("HANDSHAKE_FAILED", "auth failed")},
      {"no reply", [this] { hysteria.script({.reply = std::nullopt}); },
       failure("HANDSHAKE_FAILED", "")},
      {"bare ERR", [this] { hysteria.script({.reply = "ERR"}); }, failure("HANDSHAKE_FAILED", "ERR")},
      {"port 0", [this] { hysteria.script({.reply = "OK 127.0.0.1:0"}); },
       failure("INTERNAL_ERROR", "Could not parse local SOCKS5 address")},
      {"no colon", [this] { hysteria.script({.reply = "OK localhost"}); },
       failure("INTERNAL_ERROR", "Could not parse local SOCKS5 address")},
      {"handshake hangs", [this] { hysteria.script({.handshake = std::nullopt}); },
       failure("TIMEOUT", "Hysteria handshake did not finish within 20 seconds")},
      {"adapter never appears", [this] { proxies.script({.adapterAfter = {}}); },
       failure("CONNECT_FAILED", "Adapter wintun did not appear within 3 s")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(hysteriaConnect(), c.answer);
    expectNothingLeft();
    EXPECT_EQ(run("hysteriaStatus"), MethodOutcome::success("disconnected"));
    hysteria.script({});
    proxies.script({.socksPort = 10807});
    files.putFile(kLibrary, {'M', 'Z'});
    ASSERT_EQ(hysteriaConnect(), MethodOutcome::success(true));
    ASSERT_EQ(run("hysteriaDisconnect"), MethodOutcome::success(true));
    expectNothingLeft();
  }
}

// The library runs with the runner's rights: a text that is no client document, or one that
// asks for a TUN adapter or a transparent proxy, never reaches it, and the document's own
// listeners are cut out, so the only listener is the library's on loopback.
TEST_F(HysteriaTunnelTest, OnlyAClientDocumentWithoutListenersOfItsOwnReachesTheLibrary) {
  const std::string refused = "Hysteria client.yaml is not a client configuration";
  for (const std::string& config : {std::string("any text at all"), std::string(kYaml) + "tun:\n  name: hy\n",
                                   std::string(kYaml) + "TCPTProxy:\n  listen: :2500\n",
                                   std::string(kYaml) + "exec: calc.exe\n"}) {
    SCOPED_TRACE(config);
    EXPECT_EQ(hysteriaConnect(config), failure("INVALID_CONFIG", refused));
    EXPECT_TRUE(hysteria.calls().empty());
    expectNothingLeft();
  }

  const std::string withListeners = std::string(kYaml) +
                                    "socks5:\n  listen: 0.0.0.0:1080\n"
                                    "http:\n  listen: 0.0.0.0:8080\n"
                                    "udpForwarding:\n  - listen: 0.0.0.0:5353\n    remote: 1.1.1.1:53\n";
  ASSERT_EQ(hysteriaConnect(withListeners), MethodOutcome::success(true));
  ASSERT_FALSE(hysteria.calls().empty());
  EXPECT_EQ(hysteria.calls()[0].config, kYaml);
  EXPECT_EQ(hysteria.calls()[0].listen, "127.0.0.1:0");
  ASSERT_EQ(run("hysteriaDisconnect"), MethodOutcome::success(true));
  expectNothingLeft();
}

TEST_F(HysteriaTunnelTest, AMissingLibraryIsLookedForAgainAtTheNextConnect) {
  filePort->remove(kLibrary);
  EXPECT_EQ(hysteriaConnect(),
            failure("MISSING_BINARY", std::string("Hysteria is not available on this system: quillon_core.dll not found in ") +
                                          bridge_testing::kVpnFolder));
  expectNothingLeft();
  EXPECT_TRUE(hysteria.calls().empty());
  files.putFile(kLibrary, {'M', 'Z'});
  ASSERT_EQ(hysteriaConnect(), MethodOutcome::success(true));
  ASSERT_EQ(run("hysteriaDisconnect"), MethodOutcome::success(true));
  expectNothingLeft();
}

TEST_F(HysteriaTunnelTest, TheHandshakeDoesNotHoldTheEngineLockAndADisconnectEndsIt) {
  hysteria.script({.handshake = std::nullopt});
  auto connecting = send(kVpnChannelName, "hysteriaConnect", EncodableMap{{"config", kYaml}});
  // The handshake is under way (its worker waits in the library) before the other calls go.
  const auto started = std::chrono::steady_clock::now() + 10s;
  while (!(hysteria.calls().size() == 1 && waits.awaitParked(1, std::chrono::milliseconds(2))) &&
         std::chrono::steady_clock::now() < started) {
    executor.pumpIo(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(hysteria.calls().size(), 1u) << "the handshake started";
  // Other calls answer while the handshake runs.
  EXPECT_EQ(run("hysteriaStatus"), MethodOutcome::success("connecting"));
  EXPECT_EQ(run("hysteriaConnect", EncodableMap{{"config", kYaml}}),
            failure("CONNECT_FAILED", "A Hysteria connect is already in progress"));
  EXPECT_EQ(run("connect", EncodableMap{{"config", kVlessConfig}, {"protocol", "vless"}}),
            failure("CONNECT_FAILED", "Another tunnel (hysteria2) is running; disconnect it before starting Xray"));
  EXPECT_EQ(run("hysteriaDisconnect"), MethodOutcome::success(true));
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!connecting.isReady() && std::chrono::steady_clock::now() < limit) {
    executor.pumpIo(std::chrono::milliseconds(1));
    if (waits.awaitParked(1, std::chrono::milliseconds(2))) clock.advance(50ms);
  }
  ASSERT_TRUE(connecting.isReady());
  EXPECT_EQ(connecting.value(), failure("CONNECT_CANCELLED", "Hysteria connect was cancelled"));
  expectNothingLeft();
}

TEST_F(HysteriaTunnelTest, TheStatusFollowsTheClientAndTheAdapterProcess) {
  ASSERT_EQ(hysteriaConnect(), MethodOutcome::success(true));
  hysteria.clientDies();
  EXPECT_EQ(run("hysteriaStatus"), MethodOutcome::success("disconnected"));
  expectNothingLeft();

  ASSERT_EQ(hysteriaConnect(), MethodOutcome::success(true));
  crash("tun2socks.exe");
  EXPECT_EQ(run("hysteriaStatus"), MethodOutcome::success("disconnected"));
  expectNothingLeft();
}

TEST_F(HysteriaTunnelTest, AnotherEnginesTunnelIsLeftAloneAndShutdownStopsTheClient) {
  ASSERT_EQ(xrayConnect(), MethodOutcome::success(true));
  EXPECT_EQ(hysteriaConnect(),
            failure("CONNECT_FAILED", "Another tunnel (vless) is running; disconnect it before starting Hysteria"));
  EXPECT_EQ(run("hysteriaStatus"), MethodOutcome::success("disconnected"));
  EXPECT_EQ(run("hysteriaDisconnect"), MethodOutcome::success(true));
  EXPECT_EQ(run("status"), MethodOutcome::success("connected"));
  ASSERT_EQ(run("disconnect"), MethodOutcome::success(true));

  ASSERT_EQ(hysteriaConnect(), MethodOutcome::success(true));
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  expectNothingLeft();
}

TEST_F(HysteriaTunnelTest, AShutdownDuringAHandshakeEndsItWithinItsBound) {
  hysteria.script({.handshake = std::nullopt});
  auto connecting = send(kVpnChannelName, "hysteriaConnect", EncodableMap{{"config", kYaml}});
  ASSERT_TRUE(settleUntil([&] { return bridge->workers.workersInFlight() == 1 && hysteria.calls().size() == 1; }));
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  executor.pumpUntil([&] { return connecting.isReady(); }, std::chrono::seconds(10));
  ASSERT_TRUE(connecting.isReady());
  EXPECT_EQ(connecting.value(), failure("HANDSHAKE_FAILED", "stopped"));
  expectNothingLeft();
}

TEST(HysteriaConfigTest, TheServerHostComesFromTheExactServerKey) {
  struct Case {
    const char* yaml;
    const char* host;
  };
  const Case cases[] = {
      {"server: vpn.example:443\n", "vpn.example"},
      {"server: 203.0.113.9\n", "203.0.113.9"},
      {"server:  \t vpn.example:443 \r\nauth: x\n", "vpn.example"},
      {"server: \"vpn.example:443\"\n", "\"vpn.example"},
      {"server: [2001:db8::1]:443\n", "[2001:db8::1]"},
      // A longer key ending in "server:", or an indented one, is another key.
      {"dnsserver: other.example:53\nserver: vpn.example:443\n", "vpn.example"},
      {"obfs:\n  server: inner.example:1\nserver: vpn.example:443", "vpn.example"},
      {"auth: x\n", ""},
      {"server:\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hysteria::ReadYamlServerHost(c.yaml), c.host) << c.yaml;
}

TEST(HysteriaConfigTest, TheStartReplyNamesTheListenerPortByItsLastColon) {
  using K = hysteria::StartReply::Kind;
  EXPECT_EQ(hysteria::ParseStartReply("OK 127.0.0.1:40123").port, 40123);
  EXPECT_EQ(hysteria::ParseStartReply("OK [::1]:1080").port, 1080);
  EXPECT_EQ(hysteria::ParseStartReply("OK 127.0.0.1:").kind, K::unparsable);
  EXPECT_EQ(hysteria::ParseStartReply("OK 127.0.0.1:99999").kind, K::unparsable);
  EXPECT_EQ(hysteria::ParseStartReply("ok 127.0.0.1:1").kind, K::failed);
  EXPECT_EQ(hysteria::ParseStartReply("ok 127.0.0.1:1").error, "ok 127.0.0.1:1");
  EXPECT_EQ(hysteria::ParseStartReply("ERR x").error, "x");
}

}  // namespace
}  // namespace korvel::runner::proxy_testing
