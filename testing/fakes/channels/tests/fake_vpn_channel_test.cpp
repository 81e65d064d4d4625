#include "testing/fakes/channels/fake_vpn_channel.h"

#include "testing/fakes/channels/tests/fake_runner_test_support.h"

namespace korvel::testing::fakes {
namespace {

using toolkit::channels::EncodableList;

using VpnFakeTest = FakeRunnerTest;

TEST_F(VpnFakeTest, ArgumentChecksOfTheConfigMethodsAndConnect) {
  struct Case {
    const char* method;
    Value arguments;
    Outcome answer;
  } cases[] = {
      {"wireguardConnect", Map{{"config", 5}}, Outcome::error("INVALID_ARGS", "config must be a string")},
      {"wireguardConnect", Map{}, Outcome::error("MISSING_ARGS", "config is required")},
      {"korvelConnect", EncodableList{"config"}, Outcome::error("INVALID_ARGS", "Expected map arguments")},
      {"connect", Map{{"config", "{}"}}, Outcome::error("MISSING_ARGS", "config and protocol are required")},
      {"connect", Map{{"config", "{}"}, {"protocol", 1}},
       Outcome::error("INVALID_ARGS", "config and protocol must be strings")},
      {"connect", Map{{"config", "{}"}, {"protocol", "vmess"}},
       Outcome::error("UNSUPPORTED_PROTOCOL", "Protocol is not supported by the Xray bridge")},
      {"connect", Map{{"config", ""}, {"protocol", "vless"}},
       Outcome::error("INVALID_CONFIG", "Xray config must not be empty")},
      {"hysteriaConnect", Map{{"config", ""}},
       Outcome::error("INVALID_CONFIG", "Hysteria client.yaml must not be empty")},
      {"launchInstaller", Map{{"path", ""}}, Outcome::error("INVALID_ARGS", "path must be a non-empty string")},
      {"wireguardconnect", Map{{"config", "x"}}, Outcome::notImplemented()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.arguments.debugString());
    EXPECT_EQ(call(vpn, c.method, c.arguments), c.answer);
  }
  EXPECT_TRUE(runner.bridge.idle());
  EXPECT_TRUE(runner.vpn.launchedInstallers.empty());
}

TEST_F(VpnFakeTest, EachEngineAnswersItsOwnStatusAndThePlainStatusFollowsTheBridge) {
  struct Case {
    const char* connect;
    Map arguments;
    const char* status;
    const char* disconnect;
    const char* recorded;
  } cases[] = {
      {"wireguardConnect", Map{{"config", "w"}}, "wireguardStatus", "wireguardDisconnect", "wireguard"},
      {"korvelConnect", Map{{"config", "k"}}, "korvelStatus", "korvelDisconnect", "korvel"},
      {"openvpnConnect", Map{{"config", "o"}}, "status", "openvpnDisconnect", "openvpn"},
      {"hysteriaConnect", Map{{"config", "h"}}, "hysteriaStatus", "hysteriaDisconnect", "hysteria2"},
      {"connect", Map{{"config", "{}"}, {"protocol", "outline-vpn"}}, "status", "disconnect", "outline-vpn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connect);
    ASSERT_EQ(call(vpn, "setupVPN"), Outcome::success(true));
    ASSERT_EQ(call(vpn, c.connect, c.arguments), Outcome::success(true));
    EXPECT_EQ(call(vpn, c.status), Outcome::success("connected"));
    EXPECT_EQ(call(vpn, "status"), Outcome::success("connected"));
    EXPECT_EQ(runner.bridge.activeProtocol, c.recorded);
    ASSERT_EQ(call(vpn, c.disconnect), Outcome::success(true));
    EXPECT_EQ(call(vpn, c.status), Outcome::success("disconnected"));
    EXPECT_TRUE(runner.bridge.idle());
  }
}

TEST_F(VpnFakeTest, AnActiveObfuscatedServiceRefusesTheOtherEnginesUntilItStops) {
  ASSERT_EQ(call(vpn, "korvelConnect", Map{{"config", "k"}}), Outcome::success(true));
  const std::string active =
      "AmneziaWGTunnel$KorvelVPN-AWG is still active (RUNNING); call korvelDisconnect before starting another protocol";
  EXPECT_EQ(call(vpn, "wireguardConnect", Map{{"config", "w"}}), Outcome::error("KORVEL_ACTIVE", active));
  EXPECT_EQ(call(vpn, "connect", Map{{"config", "{}"}, {"protocol", "vless"}}),
            Outcome::error("KORVEL_ACTIVE", active));
  EXPECT_EQ(call(vpn, "disconnect"), Outcome::error("KORVEL_ACTIVE", active));
  EXPECT_EQ(call(vpn, "hysteriaStatus"), Outcome::success("disconnected")) << "another protocol is recorded";
  ASSERT_EQ(call(vpn, "korvelDisconnect"), Outcome::success(true));
  EXPECT_EQ(call(vpn, "wireguardConnect", Map{{"config", "w"}}), Outcome::success(true));
  EXPECT_EQ(call(vpn, "korvelConnect", Map{{"config", "k"}}),
            Outcome::error("VPN_ACTIVE", "Another VPN protocol is already active"));
}

TEST_F(VpnFakeTest, ATunnelThatDiesOutsideReadsDisconnected) {
  ASSERT_EQ(call(vpn, "connect", Map{{"config", "{}"}, {"protocol", "vless"}}), Outcome::success(true));
  runner.vpn.dropTunnel();
  EXPECT_EQ(call(vpn, "status"), Outcome::success("disconnected"));
  runner.vpn.missingTools.insert("xray.exe");
  EXPECT_EQ(call(vpn, "connect", Map{{"config", "{}"}, {"protocol", "vless"}}),
            Outcome::error("MISSING_BINARY", "xray.exe not found in " + runner.vpn.vpnFolder));
  EXPECT_EQ(call(vpn, "status"), Outcome::success("disconnected"));
}

}  // namespace
}  // namespace korvel::testing::fakes
