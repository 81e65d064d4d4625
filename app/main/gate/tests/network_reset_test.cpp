// The recovery screen's network reset against the fake runner: every engine's own stop, the
// Draxo stop and the hold release are asked for, each bounded on virtual time, and the ones
// that did not confirm are named.

#include "app/main/gate/network_reset.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/main/app_main.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/tests/controller_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOperation = "0123456789abcdef0123456789abcdef";

class NetworkResetTest : public testing::ControllerTest {
 protected:
  NetworkResetReport reset() {
    const time::MonoTime started = clock.now();
    NetworkResetReport report = await(resetRunnerNetwork(runnerNetworkStops(runner.appMessenger()),
                                                         AppMain::kResetNetworkBound));
    took = clock.now() - started;
    return report;
  }
  static std::vector<std::string> names(const NetworkResetReport& report) {
    std::vector<std::string> out;
    for (const ResetStopName& n : report.unconfirmed) out.push_back(n.name);
    return out;
  }

  time::Duration took{};
};

// Every stop method the app's engine drivers use, once each.
const std::vector<std::string> kEngineStops = {"disconnect", "wireguardDisconnect", "korvelDisconnect",
                                               "openvpnDisconnect", "hysteriaDisconnect"};

TEST_F(NetworkResetTest, WithNothingRunningEveryStopIsAskedForAndConfirms) {
  const NetworkResetReport report = reset();
  EXPECT_TRUE(report.allConfirmed()) << ::testing::PrintToString(names(report));
  for (const std::string& method : kEngineStops) EXPECT_EQ(runner.vpn.callCount(method), 1u) << method;
  EXPECT_EQ(runner.draxo.callCount("status"), 1u);
  EXPECT_EQ(runner.draxo.callCount("disconnect"), 0u) << "no Draxo operation runs: nothing to stop";
  ASSERT_EQ(runner.hold.calls("release").size(), 1u);
  EXPECT_FALSE(runner.hold.calls("release")[0].argument("token")) << "the hold is released whatever its token";
  EXPECT_TRUE(logs.contains("[STARTUP] network reset: every stop confirmed"));
}

TEST_F(NetworkResetTest, StopsThatFailHangOrAnswerFalseAreNamedAndTheRestStillRun) {
  using Reply = korvel::testing::fakes::Reply;
  runner.vpn.script("wireguardDisconnect", {Reply::hold()});                      // never answers
  runner.vpn.script("korvelDisconnect", {Reply::error("KORVEL_ACTIVE", "busy")});  // an error
  runner.vpn.script("hysteriaDisconnect", {Reply::value(false)});                  // not confirmed
  runner.hold.script("release", {Reply::after(7s, Reply::value(true))});           // too late
  stageDraxoOperation(kOperation);  // an operation this run holds no stop of
  const NetworkResetReport report = reset();
  // In the order of the stops: the engines in catalogue order, then Draxo and the hold.
  EXPECT_EQ(names(report), (std::vector<std::string>{std::string(displayName(VPNProtocolType::korvel)),
                                                     std::string(displayName(VPNProtocolType::wireguard)),
                                                     std::string(displayName(VPNProtocolType::hysteria)),
                                                     std::string(displayName(VPNProtocolType::korvelDraxo)),
                                                     kResetHoldNameKey}));
  EXPECT_TRUE(report.unconfirmed.back().translated);
  EXPECT_EQ(took, 6s) << "each stop is bounded to 6 s, all run at once";
  for (const std::string& method : kEngineStops) EXPECT_EQ(runner.vpn.callCount(method), 1u) << method;
  EXPECT_TRUE(logs.contains("[STARTUP] network reset: WireGuard did not confirm its stop: TimeoutException: timed out "
                            "after 6000 ms"))
      << ::testing::PrintToString(logs.formatted());
  EXPECT_TRUE(logs.contains("[STARTUP] network reset: not confirmed: KorvelVPN, WireGuard, Hysteria 2, KorvelVPN DRAXO, "
                            "startup_reset_firewall_hold"))
      << ::testing::PrintToString(logs.formatted());
}

// The controller's own Draxo tunnel is stopped through its owned stop, which names its
// operation; afterwards the runner reports no Draxo tunnel.
TEST_F(NetworkResetTest, TheControllersDraxoTunnelStopsThroughItsOwnedStop) {
  stageDraxoOperation(kOperation);
  ASSERT_EQ(await(MyVPN::status()), ConnectionStatus::connected);
  ASSERT_TRUE(MyVPN::state().activeProtocol);
  MyVPN::state().activeServiceId = "d1";
  const auto starter = std::make_shared<DraxoVPNProtocol>();
  MyVPN::state().nativeStartStop._physicalReceipts.insert_or_assign(
      starter, PhysicalReceipt{testing::captureScopeForTest(), MyVPN::state().intentRevision, stopOf(kOperation)});

  const NetworkResetReport report = reset();
  EXPECT_TRUE(report.allConfirmed()) << ::testing::PrintToString(names(report));
  ASSERT_TRUE(runner.draxo.lastCall("disconnect"));
  EXPECT_EQ(runner.draxo.lastCall("disconnect")->text("operation_id"), kOperation);
  EXPECT_TRUE(runner.draxo.drained(kOperation));
  EXPECT_FALSE(MyVPN::state().activeServiceId);
}

TEST_F(NetworkResetTest, AppMainRunsTheStopsOfItsHookWithTheSixSecondBound) {
  using Reply = korvel::testing::fakes::Reply;
  runner.vpn.script("openvpnDisconnect", {Reply::hold()});
  StartupSteps steps;
  steps.networkStops = [this] { return runnerNetworkStops(runner.appMessenger()); };
  toolkit::async::Executor::Scope scope(executor);
  const std::shared_ptr<AppMain> app = AppMain::create(steps);
  const time::MonoTime started = clock.now();
  const NetworkResetReport report = await(app->resetWindowsNetwork());
  EXPECT_EQ(clock.now() - started, AppMain::kResetNetworkBound);
  EXPECT_EQ(names(report), std::vector<std::string>{std::string(displayName(VPNProtocolType::openvpn))});
}

}  // namespace
}  // namespace korvel::app
