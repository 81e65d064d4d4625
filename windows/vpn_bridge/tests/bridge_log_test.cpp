#include <gtest/gtest.h>

#include <chrono>

#include "platform/win/identity/sim_identity.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner {
namespace {

using bridge_testing::BridgeFixture;
using bridge_testing::kLogPath;
using namespace std::chrono_literals;
namespace sim = platform::win::sim;

using BridgeLogTest = BridgeFixture;

TEST_F(BridgeLogTest, LinesBeforeTheOpenAreDroppedAndThePrefixCountsFromTheLatestStart) {
  log.write("before any tunnel operation");
  EXPECT_FALSE(files.exists(kLogPath));

  clock.advance(40s);  // the tick count is far from 0; no start yet, so the prefix is 0
  OpenBridgeLog(*bridge);
  log.write("=== WireGuardConnect() ===");
  log.restartClock();  // an OpenVPN start
  log.write("ovpn step1");
  clock.advance(1500ms);
  log.write("ovpn step3b: launching openvpn.exe");
  clock.advance(std::chrono::milliseconds(1234567 - 1500));
  log.write("longer numbers are written whole");
  log.restartClock();  // a later start counts from itself
  clock.advance(7ms);
  log.write("");
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "[     0 ms] === WireGuardConnect() ===",
                            "[     0 ms] ovpn step1",
                            "[  1500 ms] ovpn step3b: launching openvpn.exe",
                            "[1234567 ms] longer numbers are written whole",
                            "[     7 ms] ",
                        }));
}

TEST_F(BridgeLogTest, ThePrefixWrapsWithTheThirtyTwoBitTickCount) {
  // 2^32 ms after the clock's start the tick count is back near 0.
  clock.advance(std::chrono::milliseconds((std::int64_t{1} << 32) - 20));
  OpenBridgeLog(*bridge);
  log.restartClock();
  clock.advance(50ms);
  log.write("across the wrap");
  EXPECT_EQ(logLines(), (std::vector<std::string>{"[    50 ms] across the wrap"}));
}

TEST_F(BridgeLogTest, OpensInTheVpnFolderOnceWithReadSharingOnly) {
  files.putFile(kLogPath, {'o', 'l', 'd', '\n'});
  OpenBridgeLog(*bridge);
  OpenBridgeLog(*bridge);  // already open: the same file, appended
  log.write("x");
  EXPECT_EQ(logLines(), (std::vector<std::string>{"old", "[     0 ms] x"}));
  // Another program may read the log, not write, delete or replace it.
  EXPECT_EQ(files.openByOther(kLogPath, sim::FileAccess::read), platform::win::FileError::none);
  EXPECT_EQ(files.openByOther(kLogPath, sim::FileAccess::write), platform::win::FileError::sharingViolation);
  EXPECT_EQ(filePort->remove(kLogPath), platform::win::FileError::sharingViolation);
}

TEST_F(BridgeLogTest, AFailedOpenStaysSilentAndTheNextTunnelOperationTriesAgain) {
  files.failNext(sim::FileOp::openForAppend, platform::win::FileError::accessDenied);
  OpenBridgeLog(*bridge);
  EXPECT_FALSE(log.isOpen());
  log.write("lost");
  OpenBridgeLog(*bridge);
  log.write("kept");
  EXPECT_EQ(logLines(), (std::vector<std::string>{"[     0 ms] kept"}));
}

TEST_F(BridgeLogTest, TheVpnFolderIsBesideTheProgramAndNeverGuessed) {
  auto& identity = host.facet<sim::SimIdentity>();
  EXPECT_EQ(VpnFolderPath(*bridge), std::optional<std::string>("C:\\Program Files\\KorvelVPN\\vpn"));
  identity.setExecutablePath("/opt/korvelvpn/korvel_vpn");
  EXPECT_EQ(VpnFolderPath(*bridge), std::optional<std::string>("/opt/korvelvpn/vpn"));
  // Without the program's path there is no folder, and the log stays closed rather than
  // opening a file in the working folder.
  for (const std::optional<std::string>& path : {std::optional<std::string>(), std::optional<std::string>(""),
                                                 std::optional<std::string>("korvel_vpn.exe")}) {
    identity.setExecutablePath(path);
    EXPECT_EQ(VpnFolderPath(*bridge), std::nullopt);
    OpenBridgeLog(*bridge);
    EXPECT_FALSE(log.isOpen());
  }
}

TEST_F(BridgeLogTest, TheSinkWritesWholeLinesFromManyThreads) {
  OpenBridgeLog(*bridge);
  const auto sink = log.sink();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&sink, t] {
      for (int i = 0; i < 200; ++i) sink("writer " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& writer : writers) writer.join();
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("[     0 ms] writer ", 0), 0u) << line;
}

}  // namespace
}  // namespace korvel::runner
