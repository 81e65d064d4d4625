#include <gtest/gtest.h>

#include <thread>

#include "lib/log/capture.h"
#include "platform/win/shell/sim_elevation.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner {
namespace {

using bridge_testing::BridgeFixture;
using bridge_testing::kUpdatesFolder;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodOutcome;
namespace sim = platform::win::sim;

MethodOutcome error(const char* code, const char* message) { return MethodOutcome::error(code, std::string(message)); }

using VpnChannelTest = BridgeFixture;

TEST_F(VpnChannelTest, ArgumentErrorsAreAnsweredAtOnceWithTheirTexts) {
  struct Case {
    const char* method;
    EncodableValue args;
    MethodOutcome expected;
  };
  const MethodOutcome expectedMap = error("INVALID_ARGS", "Expected map arguments");
  const Case cases[] = {
      {"openvpnConnect", EncodableList{EncodableValue("config")}, expectedMap},
      {"korvelConnect", EncodableValue(), expectedMap},
      {"hysteriaConnect", EncodableMap{}, error("MISSING_ARGS", "config is required")},
      {"wstunnelConnect", EncodableMap{{"config", 5}}, error("INVALID_ARGS", "config must be a string")},
      {"wireguardConnect", EncodableMap{{"config", std::string(kMaxTunnelConfigBytes + 1, 'x')}},
       error("INVALID_ARGS", "config is too large")},
      {"connect", EncodableMap{{"config", std::string(kMaxTunnelConfigBytes + 1, '{')}, {"protocol", "vless"}},
       error("INVALID_ARGS", "config is too large")},
      {"connect", "text", expectedMap},
      {"connect", EncodableMap{{"config", "{}"}}, error("MISSING_ARGS", "config and protocol are required")},
      {"connect", EncodableMap{{"protocol", "vless"}}, error("MISSING_ARGS", "config and protocol are required")},
      {"connect", EncodableMap{{"config", "{}"}, {"protocol", 1}},
       error("INVALID_ARGS", "config and protocol must be strings")},
      {"launchInstaller", EncodableList{}, expectedMap},
      {"launchInstaller", EncodableMap{{"args", "/S"}}, error("MISSING_ARGS", "path is required")},
      {"launchInstaller", EncodableMap{{"path", ""}}, error("INVALID_ARGS", "path must be a non-empty string")},
      {"launchInstaller", EncodableMap{{"path", 3}}, error("INVALID_ARGS", "path must be a non-empty string")},
  };
  OpenBridgeLog(*bridge);
  for (const auto& c : cases) {
    EXPECT_EQ(call(kVpnChannelName, c.method, c.args), c.expected) << c.method;
  }
  // No worker was asked for and nothing was logged.
  EXPECT_EQ(bridge->workers.threadCount(), 0u);
  EXPECT_TRUE(logLines().empty());
  EXPECT_TRUE(host.facet<sim::SimElevation>().launches().empty());
}

TEST_F(VpnChannelTest, ShortMethodsAnswerOnTheUiThreadAndUnknownNamesAreNotImplemented) {
  bridge->engineState = 2;
  bridge->activeProtocol = "wireguard";
  EXPECT_EQ(call(kVpnChannelName, "setupVPN", EncodableMap{{"anything", 1}}), MethodOutcome::success(true));
  EXPECT_EQ(call(kVpnChannelName, "wireguardDiag"),
            error("WIREGUARD_DIAGNOSTICS_UNAVAILABLE",
                  "Legacy file-export diagnostics are unavailable; use app diagnostics."));
  // Names differing in one letter's case are others.
  for (const char* method : {"WireguardConnect", "wireguardstatus", "wireguardDiagnostics", "SetupVPN", "Status",
                             "korvelstatus", "openvpnStatus", ""}) {
    EXPECT_TRUE(call(kVpnChannelName, method, EncodableMap{{"config", "x"}}).isNotImplemented()) << method;
  }
  EXPECT_EQ(bridge->workers.threadCount(), 0u);
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "wireguard");
}

TEST_F(VpnChannelTest, EnginesNotCarriedYetAnswerOnAWorkerAndLeaveAnotherTunnelAlone) {
  struct Case {
    const char* method;
    EncodableValue args;
    MethodOutcome expected;
  };
  const EncodableMap config{{"config", "[Interface]"}};
  const Case cases[] = {
      // The obfuscated WireGuard tunnel refuses to start beside another engine's tunnel and,
      // with no service of its own, neither reports nor resets that tunnel.
      {"korvelConnect", config, error("VPN_ACTIVE", "Another VPN protocol is already active")},
      {"korvelDisconnect", {}, MethodOutcome::success(true)},
      {"korvelStatus", {}, MethodOutcome::success("disconnected")},
      {"hysteriaConnect", EncodableMap{{"config", "server: h.example.test:443\n"}},
       error("CONNECT_FAILED", "Another tunnel (wireguard) is running; disconnect it before starting Hysteria")},
      {"hysteriaDisconnect", {}, MethodOutcome::success(true)},
      {"hysteriaStatus", {}, MethodOutcome::success("disconnected")},
      // OpenVPN refuses to start beside another engine's tunnel and its stop leaves it alone.
      {"openvpnConnect", EncodableMap{{"config", ""}},
       error("CONNECT_FAILED", "Another tunnel (wireguard) is running; disconnect it before starting OpenVPN")},
      {"openvpnDisconnect", {}, MethodOutcome::success(true)},
      // The wstunnel path is inert without its program and runs beside any tunnel.
      {"wstunnelConnect", config,
       error("MISSING_BINARY",
             "wstunnel.exe is not bundled with this build. This connection path is intentionally inert; see "
             "windows/vpn_binaries/README.md.")},
      {"wstunnelDisconnect", {}, MethodOutcome::success(true)},
      {"connect", EncodableMap{{"config", "{\"inbounds\":[]}"}, {"protocol", "vless"}},
       error("CONNECT_FAILED", "Another tunnel (wireguard) is running; disconnect it before starting Xray")},
      {"connect", EncodableMap{{"config", "{}"}, {"protocol", "vmess"}},
       error("UNSUPPORTED_PROTOCOL", "Protocol is not supported by the Xray bridge")},
      {"connect", EncodableMap{{"config", "{}"}, {"protocol", "XRAY"}},
       error("UNSUPPORTED_PROTOCOL", "Protocol is not supported by the Xray bridge")},
      {"connect", EncodableMap{{"config", ""}, {"protocol", "socks5"}},
       error("INVALID_CONFIG", "Xray config must not be empty")},
      // The general status and disconnect answer only for the Xray family and OpenVPN.
      {"status", {}, MethodOutcome::success("disconnected")},
      {"disconnect", {}, MethodOutcome::success(true)},
  };
  bridge->engineState = 2;
  bridge->activeProtocol = "wireguard";
  for (const auto& c : cases) {
    EXPECT_EQ(call(kVpnChannelName, c.method, c.args), c.expected) << c.method;
    EXPECT_EQ(bridge->engineState, 2) << c.method;
    EXPECT_EQ(bridge->activeProtocol, "wireguard") << c.method;
  }
  EXPECT_GT(bridge->workers.threadCount(), 0u);
}

TEST_F(VpnChannelTest, TheGeneralStatusAndDisconnectOwnTheXrayFamilyAndOpenVpn) {
  struct Case {
    const char* protocol;
    int state;
    const char* status;
    bool ownsIt;
  };
  const Case cases[] = {
      {"vless", 1, "connecting", true},       {"xray", 2, "connected", true},
      {"v2ray", 3, "disconnecting", true},    {"shadowsocks", 2, "connected", true},
      {"outline-vpn", 2, "connected", true},  {"socks5", 0, "disconnected", true},
      // An OpenVPN tunnel reads connected only while its program runs (openvpn/ tests it).
      {"openvpn", 1, "connecting", true},     {"openvpn", 2, "disconnected", true},
      {"korvel", 2, "disconnected", false},
      {"korvel-draxo", 2, "disconnected", false}, {"hysteria2", 2, "disconnected", false},
      {"", 2, "disconnected", false},
  };
  for (const auto& c : cases) {
    bridge->engineState = c.state;
    bridge->activeProtocol = c.protocol;
    EXPECT_EQ(call(kVpnChannelName, "status"), MethodOutcome::success(c.status)) << c.protocol;
    EXPECT_EQ(call(kVpnChannelName, "disconnect"), MethodOutcome::success(true)) << c.protocol;
    EXPECT_EQ(bridge->engineState, c.ownsIt ? 0 : c.state) << c.protocol;
    EXPECT_EQ(bridge->activeProtocol, c.ownsIt ? "" : c.protocol) << c.protocol;
  }
}

TEST_F(VpnChannelTest, AStatusMadeWhileATunnelOperationRunsWaitsForIt) {
  std::unique_lock engine(bridge->engineLock);
  bridge->engineState = 1;
  bridge->activeProtocol = "vless";
  auto status = send(kVpnChannelName, "status");
  ASSERT_TRUE(settleUntil([&] { return bridge->workers.workersInFlight() == 1; }));
  // The handler returned at once; the UI thread answers other calls meanwhile.
  EXPECT_EQ(call(kVpnChannelName, "setupVPN"), MethodOutcome::success(true));
  EXPECT_FALSE(status.isReady());
  bridge->engineState = 2;  // the connect finishes
  engine.unlock();
  EXPECT_EQ(await(status), MethodOutcome::success("connected"));
}

TEST_F(VpnChannelTest, LaunchInstallerStartsTheInstallerElevatedAndAnswersItsWin32Result) {
  auto& elevation = host.facet<sim::SimElevation>();
  const std::string path = std::string(kUpdatesFolder) + "\\KorvelVPN-setup.exe";
  EXPECT_EQ(call(kVpnChannelName, "launchInstaller", EncodableMap{{"path", path}, {"args", "/S /D=C:\\K"}}),
            MethodOutcome::success(std::int32_t{0}));
  // Arguments that are not text count as none.
  EXPECT_EQ(call(kVpnChannelName, "launchInstaller", EncodableMap{{"path", path}, {"args", 5}}),
            MethodOutcome::success(std::int32_t{0}));
  EXPECT_EQ(elevation.launches(),
            (std::vector<sim::ElevatedLaunch>{{u"C:\\Users\\alice\\AppData\\Roaming\\KorvelVPN\\updates\\KorvelVPN-setup.exe", u"/S /D=C:\\K"},
                                              {u"C:\\Users\\alice\\AppData\\Roaming\\KorvelVPN\\updates\\KorvelVPN-setup.exe", u""}}));

  // Texts that are not UTF-8 (the channel's codec carries none; the conversion judges them
  // again): a path is refused without a prompt, arguments count as none.
  EXPECT_EQ(LaunchInstaller(*bridge, std::string(kUpdatesFolder) + "\\\xff\xfe.exe", ""), 87);
  EXPECT_EQ(elevation.launches().size(), 2u);
  EXPECT_EQ(LaunchInstaller(*bridge, path, "/S \xc3"), 0);
  EXPECT_EQ(elevation.launches().back().parameters, u"");

  // The prompt refused, and a failure that left no error code.
  elevation.answerWith({.started = false, .lastError = 1223});
  EXPECT_EQ(call(kVpnChannelName, "launchInstaller", EncodableMap{{"path", path}}),
            MethodOutcome::success(std::int32_t{1223}));
  elevation.answerWith({.started = false, .lastError = 0});
  EXPECT_EQ(call(kVpnChannelName, "launchInstaller", EncodableMap{{"path", path}}),
            MethodOutcome::success(std::int32_t{31}));
}

// Only a file directly inside the updater's folder is started elevated; anything else is
// refused with access denied before any prompt.
TEST_F(VpnChannelTest, LaunchInstallerStartsOnlyAFileOfTheUpdatesFolder) {
  auto& elevation = host.facet<sim::SimElevation>();
  const std::string folder = kUpdatesFolder;
  for (const std::string& path :
       {std::string("C:\\Users\\alice\\Downloads\\KorvelVPN-Setup.exe"), folder, folder + "\\",
        folder + "\\..\\evil.exe", folder + "\\sub\\KorvelVPN-Setup.exe", folder + "\\..",
        folder + "-other\\KorvelVPN-Setup.exe", folder + "\\C:\\x.exe"}) {
    EXPECT_EQ(call(kVpnChannelName, "launchInstaller", EncodableMap{{"path", path}}),
              MethodOutcome::success(std::int32_t{5}))
        << path;
  }
  EXPECT_TRUE(elevation.launches().empty());
  EXPECT_EQ(call(kVpnChannelName, "launchInstaller",
                 EncodableMap{{"path", "c:\\users\\ALICE\\AppData\\Roaming\\KorvelVPN\\updates\\2.5.0-KorvelVPN-Setup.exe"}}),
            MethodOutcome::success(std::int32_t{0}))
      << "Windows paths compare without regard to case";
  EXPECT_FALSE(InstallerPathAllowed("", folder + "\\KorvelVPN-Setup.exe")) << "no folder: nothing is started";
  EXPECT_TRUE(InstallerPathAllowed("/home/a/.config/KorvelVPN/updates/", "/home/a/.config/KorvelVPN/updates/x.exe"));
}

// The app polls the tunnel's status about twice a second for as long as it runs, and the
// Draxo channel's status, quality and diagnostics as often: none of these polls writes a
// line above debug level to the process log, nor any line to the bridge log.
TEST_F(VpnChannelTest, RoutinePollsLogOnlyAtDebugLevel) {
  struct Poll {
    const char* channel;
    const char* method;
  };
  const Poll polls[] = {
      {kVpnChannelName, "status"},           {kVpnChannelName, "wireguardStatus"},
      {kVpnChannelName, "korvelStatus"},     {kVpnChannelName, "hysteriaStatus"},
      {kDraxoChannelName, "status"},         {kDraxoChannelName, "qualityMetrics"},
      {kDraxoChannelName, "diagnostics"},    {kDraxoChannelName, "routeCheck"},
      {kDraxoChannelName, "adapterState"},   {kDraxoChannelName, "blockedEvents"},
      {kDraxoChannelName, "appRoutesStatus"}, {kDraxoChannelName, "capabilities"},
  };
  OpenBridgeLog(*bridge);
  log::ScopedLogCapture logs;
  for (int round = 0; round < 3; ++round) {
    for (const auto& poll : polls) EXPECT_TRUE(call(poll.channel, poll.method).isSuccess()) << poll.method;
  }
  for (const auto& line : logs.lines()) EXPECT_EQ(line.level, log::Level::Debug) << line.formatted();
  EXPECT_EQ(logLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvel::runner
