// Waiting for the tunnel under the connecting watchdog, on virtual time over the real
// controller and the fake runner's WireGuard service.

#include <gtest/gtest.h>

#include "app/pages/home/connection/tests/home_connection_world.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

// Starts a wait on a tunnel stuck in its start, moves virtual time up to or past the watchdog's
// bound, and checks how the wait ends. A final status or a stale caller ends it without a stop,
// working traffic leaves the tunnel to reconnect in place, and a dead one is stopped and retried
// once. The tests steer this through the runner's service state, the scripted health probe and the
// page's connect-flow fields. The returned wait is still running, so each test has to drive the
// clock itself.
class HomeWaitTest : public HomeConnectionWorld {
 protected:
  // The listed service's tunnel is up at the controller but still starting at the runner, and
  // the page waits for it.
  toolkit::async::Future<void> waitOnStartingTunnel(bool split = false) {
    openPage();
    // The connect has to succeed before the service is put back to startPending, since raiseTunnel
    // asserts its result; the button is then set to connecting by hand.
    raiseTunnel(ConnectState::connecting);
    tunnelIs(ServiceState::startPending);
    MyVPN::state().splitTunnelActive = split;
    // Drops the setup's own connect and traces, so later counts cover the wait alone: one
    // wireguardConnect means one retry.
    logs.clear();
    runner.vpn.clearCalls();
    return state()._waitForConnection({});
  }
  // The connect_stuck events in logged order, so index 0 belongs to the first stop and index 1 to
  // the retry's.
  std::vector<std::string> stuckEvents() const {
    std::vector<std::string> out;
    for (const std::string& line : logged("connection_events")) {
      if (line.starts_with("connect_stuck")) out.push_back(line);
    }
    return out;
  }
};

struct FinalCase {
  const char* name;
  korvel::testing::fakes::FakeServiceState settlesAs;
  ConnectState shown;
  bool healthWatched;
};

TEST_F(HomeWaitTest, AFinalStatusWithinTheBoundEndsTheWaitWithoutAStop) {
  for (const FinalCase& c : {FinalCase{"connected", ServiceState::running, ConnectState::connect, true},
                             FinalCase{"disconnected", ServiceState::absent, ConnectState::disconnect, false}}) {
    SCOPED_TRACE(c.name);
    resetWorld();
    toolkit::async::Future<void> wait = waitOnStartingTunnel();
    // Read before the tunnel settles, because the start of health watching raises the session by
    // one; a disconnected end must leave it as it was.
    const int session = state()._tunnelHealthWatchdog().session();
    advance(5s);
    ASSERT_FALSE(wait.isReady());
    EXPECT_TRUE(state()._connectFlow._connectWaitRunning);
    tunnelIs(c.settlesAs);
    advance(1s);
    ASSERT_TRUE(wait.isReady());
    EXPECT_EQ(state().connectState(), c.shown);
    EXPECT_FALSE(state()._connectFlow._connectWaitRunning);
    EXPECT_EQ(state()._liveTunnel._tunnelPollTimer && state()._liveTunnel._tunnelPollTimer->isActive(),
              c.healthWatched);
    EXPECT_EQ(state()._tunnelHealthWatchdog().session(), session + (c.healthWatched ? 1 : 0));
    EXPECT_EQ(tracedCount("connect watchdog"), 0u);
    EXPECT_EQ(tracedCount("disconnect requested"), 0u);
    EXPECT_FALSE(state()._homeError);
    EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  }
}

// The split flag alone selects the bound: 30 s for an ordinary tunnel, 90 s for a split one.
struct BoundCase {
  const char* name;
  bool split;
  time::Duration bound;
  const char* stuckTrace;
};

TEST_F(HomeWaitTest, AStuckTunnelIsStoppedAtTheBoundAndRetriedOnce) {
  for (const BoundCase& c : {BoundCase{"ordinary", false, 30s, "connect watchdog: stuck 30s, stopping"},
                             BoundCase{"split", true, 90s, "connect watchdog: stuck 90s, stopping"}}) {
    SCOPED_TRACE(c.name);
    resetWorld();
    toolkit::async::Future<void> wait = waitOnStartingTunnel(c.split);
    trafficFlows(false);
    // The retry's start is answered by the test.
    runner.vpn.script("wireguardConnect", {Reply::hold()});
    // Stops 2 s short, at 28 s or 88 s, to show that nothing is stopped early.
    advance(c.bound - 2s);
    EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u) << "not before the bound";
    EXPECT_EQ(state().connectState(), ConnectState::connecting);

    // Holding the retry's connect freezes the page between the stop and the new tunnel, so the
    // state of that moment can be checked.
    std::optional<korvel::testing::fakes::HeldCall> retry = awaitHeld("wireguardConnect");
    ASSERT_TRUE(retry) << "the watchdog's stop is followed by one connect";
    EXPECT_EQ(tracedCount(c.stuckTrace), 1u);
    EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
    EXPECT_TRUE(state()._connectFlow._watchdogRetried);
    EXPECT_EQ(tracedCount("connect watchdog: one retry after a clean stop"), 1u);
    EXPECT_TRUE(logs.containsFragment("[autofix] stuck wireguard service=svc-1"));
    ASSERT_EQ(stuckEvents().size(), 1u);
    EXPECT_NE(stuckEvents()[0].find("retried=true"), std::string::npos) << stuckEvents()[0];
    EXPECT_FALSE(state()._homeError) << "the watchdog's own stop is confirmed";
    EXPECT_TRUE(state()._connectFlow._watchdogStopWait);

    // The retried tunnel sticks too: the controller's start sees it up once, then it hangs in
    // its start; it is stopped again, without another retry.
    runner.vpn.script("wireguardStatus", {Reply::value("connected")});
    retry->release();
    tunnelIs(ServiceState::startPending);
    settle(wait);
    // The retry's connect bumps the controller's connection; the page's re-read of it arms
    // the connecting watchdog, which watches the retried tunnel.
    for (int i = 0; i < 600 && state()._connectFlow._connectWaitRunning; ++i) advance(250ms);
    EXPECT_FALSE(state()._connectFlow._connectWaitRunning);
    EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u) << "one retry";
    EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 2u);
    // The retry's own wait takes the bound of the tunnel it started, not a split one.
    EXPECT_EQ(tracedCount("connect watchdog: stuck "), 2u);
    EXPECT_EQ(tracedCount("one retry"), 1u);
    EXPECT_EQ(state().connectState(), ConnectState::disconnect);
    ASSERT_EQ(stuckEvents().size(), 2u);
    EXPECT_NE(stuckEvents()[1].find("retried=false"), std::string::npos) << stuckEvents()[1];
  }
}

TEST_F(HomeWaitTest, AWatchdogRetryThatComesUpConnectsOnceAndEndsTheCycle) {
  toolkit::async::Future<void> wait = waitOnStartingTunnel();
  trafficFlows(false);
  // No reply is scripted for the retry here, so the fake runner answers the connect itself and the
  // tunnel comes up.
  settle(wait);
  EXPECT_EQ(tracedCount("connect watchdog: one retry after a clean stop"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u) << "the retry really reconnects, once";
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
  EXPECT_FALSE(state()._homeError);
}

TEST_F(HomeWaitTest, ARunningConnectCallPostponesTheVerdictForAtMost45Seconds) {
  toolkit::async::Future<void> wait = waitOnStartingTunnel();
  trafficFlows(false);
  state()._connectFlow._connectCallRunning = true;
  // 44 s is well past the ordinary 30 s bound, so only the running call can explain that no stop
  // has come yet.
  advance(44s);
  EXPECT_FALSE(wait.isReady());
  EXPECT_TRUE(state()._connectFlow._connectCallRunning) << "the call keeps the page while it postpones";
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  settle(wait);
  EXPECT_FALSE(state()._connectFlow._connectCallRunning) << "a hung call is released";
  // The trace gives the bound, not the time that passed: it says 30s although the stop came after
  // 44 s.
  EXPECT_EQ(tracedCount("connect watchdog: stuck 30s, stopping"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  // The hung call was released, so the watchdog's retry could connect.
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

TEST_F(HomeWaitTest, ATunnelThatCarriesTrafficIsLeftToReconnectInPlace) {
  toolkit::async::Future<void> wait = waitOnStartingTunnel();
  // The probe's answer is what separates this from the stuck cases: the same hanging start with a
  // failing probe ends in a stop and a retry.
  trafficFlows(true);
  settle(wait);
  EXPECT_EQ(tracedCount("connect watchdog: still connecting, but the network works — leaving the tunnel alone"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_EQ(state().connectState(), ConnectState::connecting);
  EXPECT_TRUE(state()._liveTunnel._reconnectingInPlace);
  EXPECT_TRUE(state()._liveTunnel._reconnectInPlaceSince);
  EXPECT_TRUE(stuckEvents().empty());
}

TEST_F(HomeWaitTest, ASecondWaitReturnsAtOnceWhileTheFirstWatches) {
  toolkit::async::Future<void> first = waitOnStartingTunnel();
  // The sequence number stands for the wait in force; if it stays the same, neither the second
  // call nor the watchdog began another.
  const int seq = state()._connectFlow._connectWaitSeq;
  toolkit::async::Future<void> second = state()._waitForConnection({});
  tester.executor().runUntilIdle();
  EXPECT_TRUE(second.isReady());
  EXPECT_FALSE(first.isReady());
  EXPECT_EQ(state()._connectFlow._connectWaitSeq, seq);
  // The watchdog arms no second wait either.
  state()._armConnectingWatchdog();
  EXPECT_EQ(state()._connectFlow._connectWaitSeq, seq);
}

// What can move under a running wait: a newer operation, another signed-in account, or another
// protocol selected on the page.
enum class StaleBy { operation, account, protocol };

TEST_F(HomeWaitTest, AUserActionOrAnotherAccountEndsTheWaitWithoutAStop) {
  for (const StaleBy by : {StaleBy::operation, StaleBy::account, StaleBy::protocol}) {
    SCOPED_TRACE(static_cast<int>(by));
    resetWorld();
    toolkit::async::Future<void> wait = waitOnStartingTunnel();
    trafficFlows(false);
    advance(3s);
    switch (by) {
      case StaleBy::operation: ++state()._operationSeq; break;
      case StaleBy::account: signIn("owner-2"); break;
      case StaleBy::protocol: state()._protocol = VPNProtocolType::openvpn; break;
    }
    // With the 3 s above this makes 43 s, past the 30 s bound with no traffic, so a wait still in
    // force would have stopped the tunnel.
    advance(40s);
    EXPECT_TRUE(wait.isReady());
    EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
    // Also rules out that the tunnel was spared for its traffic, since that outcome leaves a
    // watchdog trace too.
    EXPECT_EQ(tracedCount("connect watchdog"), 0u);
    EXPECT_FALSE(state()._connectFlow._connectWaitRunning);
  }
}

}  // namespace
}  // namespace korvel::app::testing
