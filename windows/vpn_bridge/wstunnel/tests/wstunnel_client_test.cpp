#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win/errors/win32_error.h"
#include "platform/win/process/sim_processes.h"
#include "platform/win/sim/tools/sim_tools.h"
#include "platform/win/text/utf_conversion.h"
#include "platform/win/wfp/sim_wfp.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner {
namespace {

namespace pw = platform::win;
namespace sim = platform::win::sim;
using namespace std::chrono_literals;
using toolkit::channels::EncodableMap;
using toolkit::channels::MethodOutcome;
using Lines = std::vector<std::string>;

constexpr char kWstunnelExe[] = "C:\\Program Files\\KorvelVPN\\vpn\\wstunnel.exe";
constexpr char kConfig[] = R"({"wsUrl":"wss://relay.example/udp\\","remoteUdpTarget":"10.0.0.1:51820","localPort":51821})";
const MethodOutcome kMissing = MethodOutcome::error(
    "MISSING_BINARY",
    "wstunnel.exe is not bundled with this build. This connection path is intentionally inert; see "
    "windows/vpn_binaries/README.md.");
const MethodOutcome kInvalid =
    MethodOutcome::error("INVALID_CONFIG", "wstunnel config requires wsUrl, remoteUdpTarget and a valid localPort");

class WstunnelTest : public bridge_testing::BridgeFixture {
 protected:
  WstunnelTest() {
    tools.install();
    files.putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {'M', 'Z'});
  }
  ~WstunnelTest() override {
    whileTimeMoves([this] { DestroyVpnBridge(bridge); });
  }

  // A build that carries the program: it runs until ended, or as `run` says.
  void bundle(sim::SimRun run = {.exitCode = 0, .runsFor = std::nullopt}) {
    files.putFile(kWstunnelExe, {'M', 'Z'});
    processes.addProgram("wstunnel.exe", [run](const sim::SimLaunch&) { return run; });
  }

  MethodOutcome call(const std::string& method, toolkit::channels::EncodableValue args = {}) {
    const auto sent = clock.now();
    auto future = send(kVpnChannelName, method, std::move(args));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!future.isReady() && std::chrono::steady_clock::now() < limit) {
      executor.pumpIo(std::chrono::milliseconds(1));
      if (waits.awaitParked(1, std::chrono::milliseconds(2))) clock.advance(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(future.isReady()) << method;
    answeredAfter = clock.now() - sent;
    return future.isReady() ? future.value() : MethodOutcome::noHandler();
  }
  MethodOutcome connect(const std::string& config = kConfig) {
    return call("wstunnelConnect", EncodableMap{{"config", config}});
  }

  Lines logTexts() {
    Lines texts;
    for (const auto& line : logLines()) {
      const auto end = line.find("] ");
      texts.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return texts;
  }
  std::vector<sim::SimProcessRecord> wstunnelRuns() {
    std::vector<sim::SimProcessRecord> runs;
    for (const auto& record : processes.launches()) {
      if (record.launch.program == "wstunnel.exe") runs.push_back(record);
    }
    return runs;
  }

  sim::SimTools& tools = host.facet<sim::SimTools>();
  sim::SimProcesses& processes = host.facet<sim::SimProcesses>();
  time::Duration answeredAfter{};
};

TEST_F(WstunnelTest, WithoutTheProgramEveryConnectIsInertAndStartsNothing) {
  for (const std::string& config : {std::string(kConfig), std::string(), std::string("{not json")}) {
    EXPECT_EQ(connect(config), kMissing) << config;
  }
  EXPECT_TRUE(processes.launches().empty());
  const Lines once{"=== WstunnelConnect() (feature-flagged, inert) ===",
                   "wstunnel.exe not bundled; this path is inert until a verified binary and a backend "
                   "wstunnel-server companion both exist"};
  Lines expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(logTexts(), expected);
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");
}

TEST_F(WstunnelTest, TheClientGetsItsArgumentsExactlyEvenWithATrailingBackslashInTheUrl) {
  bundle();
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  EXPECT_GE(answeredAfter, 1500ms);
  const auto runs = wstunnelRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].launch.arguments,
            (std::vector<std::u16string>{u"C:\\Program Files\\KorvelVPN\\vpn\\wstunnel.exe", u"client", u"-L",
                                         u"udp://127.0.0.1:51821:10.0.0.1:51820?timeout_sec=0",
                                         u"wss://relay.example/udp\\"}));
  EXPECT_TRUE(runs[0].launch.hidden);
  EXPECT_EQ(runs[0].launch.workingFolder, u"C:\\Program Files\\KorvelVPN\\vpn");
  EXPECT_FALSE(runs[0].ended);
  const auto lines = logTexts();
  EXPECT_EQ(lines.back(), "=== WstunnelConnect() done: process alive, local endpoint 127.0.0.1:51821 ===");
  // No tunnel is recorded for it.
  EXPECT_EQ(bridge->engineState, 0);
  EXPECT_EQ(bridge->activeProtocol, "");

  ASSERT_EQ(call("wstunnelDisconnect"), MethodOutcome::success(true));
  EXPECT_TRUE(processes.running().empty());
}

TEST_F(WstunnelTest, AConfigWithoutItsThreeMembersIsInvalidOnceTheProgramIsThere) {
  bundle();
  for (const char* config : {R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":"51821"})",
                             R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":0})",
                             R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":65536})", "{}", ""}) {
    EXPECT_EQ(connect(config), kInvalid) << config;
  }
  EXPECT_TRUE(wstunnelRuns().empty());
  EXPECT_EQ(connect(R"({"wsUrl":"wss://a","remoteUdpTarget":"t","localPort":65535})"), MethodOutcome::success(true));
}

TEST_F(WstunnelTest, AClientThatEndsWithinTheWaitFailsTheConnect) {
  bundle({.exitCode = 3, .runsFor = 200ms});
  EXPECT_EQ(connect(), MethodOutcome::error("CONNECT_FAILED", "wstunnel.exe exited prematurely."));
  EXPECT_EQ(logTexts().back(), "ERROR: wstunnel.exe exited prematurely, code=3");
  EXPECT_EQ(bridge->wstunnelProcess, nullptr);
}

TEST_F(WstunnelTest, AClientThatCannotStartFailsWithLaunchFailed) {
  bundle();
  processes.failStart("wstunnel.exe", pw::code(pw::Win32Error::accessDenied));
  EXPECT_EQ(connect(), MethodOutcome::error("LAUNCH_FAILED", "Failed to start wstunnel.exe"));
  EXPECT_EQ(logTexts().back(), "ERROR: CreateProcess for wstunnel failed, err=5");
}

TEST_F(WstunnelTest, ASecondConnectEndsTheFirstClientBeforeTheNextStarts) {
  bundle();
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  const auto runs = wstunnelRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].ended);
  EXPECT_TRUE(runs[0].terminated);
  EXPECT_FALSE(runs[1].ended);
  EXPECT_EQ(processes.running().size(), 1u);
}

TEST_F(WstunnelTest, DisconnectWithoutAClientAnswersTrueAndLogsOneLine) {
  ASSERT_EQ(call("wstunnelDisconnect"), MethodOutcome::success(true));
  EXPECT_EQ(logTexts(), (Lines{"=== WstunnelDisconnect() ==="}));
}

TEST_F(WstunnelTest, OnlyADnsFilterSessionNoTunnelHoldsIsClosed) {
  auto& wfp = host.facet<sim::SimWfp>();
  // A running tunnel's DNS limit stays in force.
  ASSERT_EQ(wfpPort->openEngine({.dynamic = true}, bridge->dnsPolicy.dnsFilterSession), 0u);
  bridge->engineState = 2;
  bridge->activeProtocol = "wireguard";
  EXPECT_EQ(connect(), kMissing);
  EXPECT_TRUE(bridge->dnsPolicy.dnsFilterSession);
  EXPECT_EQ(wfp.openSessions(), 1u);
  // Left by no tunnel, it goes.
  bridge->engineState = 0;
  bridge->activeProtocol.clear();
  EXPECT_EQ(connect(), kMissing);
  EXPECT_FALSE(bridge->dnsPolicy.dnsFilterSession);
  EXPECT_EQ(wfp.openSessions(), 0u);
}

TEST_F(WstunnelTest, TheShutdownEndsARunningClient) {
  bundle();
  ASSERT_EQ(connect(), MethodOutcome::success(true));
  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  EXPECT_TRUE(processes.running().empty());
  EXPECT_EQ(bridge->wstunnelProcess, nullptr);
}

}  // namespace
}  // namespace korvel::runner
