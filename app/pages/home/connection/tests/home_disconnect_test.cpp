// Stopping the tunnel from the home screen, on virtual time over the real controller and the
// fake runner's WireGuard service: confirmed and unconfirmed stops, the early release, the
// queued reconnect, and what a stop tells the trouble-shooter and the desired state.

#include <gtest/gtest.h>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

// Most cases start from tunnelUp(), which clears the log and the runner's recorded calls, so call
// counts and traces read afterwards belong to the stop under test.
class HomeDisconnectTest : public HomeConnectionWorld {
 protected:
  // Matches the service id openPage() uses by default; a case that opens the page with another id
  // would never match here.
  bool stuckRecorded() const { return logs.containsFragment("[autofix] stuck wireguard service=svc-1"); }
};

TEST_F(HomeDisconnectTest, AConfirmedStopTurnsTheButtonOffAndTakesTheNextOperation) {
  tunnelUp();
  // Both counters are compared as differences, so whatever the set-up did to them does not matter.
  const int operation = state()._operationSeq;
  const int userActions = state()._userActionSeq;
  settle(state()._disconnect({}));
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_EQ(state()._operationSeq, operation + 1);
  EXPECT_EQ(state()._userActionSeq, userActions + 1) << "a stop of the user's own";
  EXPECT_TRUE(traced("disconnect requested, state=connect"));
  EXPECT_FALSE(state()._homeError);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);

  // A stop inside another operation (it passes its own test) is not a user action.
  raiseTunnel();
  // raiseTunnel() connects through the controller, not through the page's own connect. The
  // expected count is therefore still the first stop's: userActions + 1, not + 2.
  settle(state()._disconnect({.isCurrent = [] { return true; }}));
  EXPECT_EQ(state()._userActionSeq, userActions + 1);
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
}

TEST_F(HomeDisconnectTest, AStopWhoseCallerIsNoLongerCurrentChangesNothing) {
  tunnelUp();
  const int operation = state()._operationSeq;
  // The test answers false from the start, so the stop has to turn back before it takes an
  // operation number or calls the runner. Either one would disturb the operation that replaced the
  // caller.
  settle(state()._disconnect({.isCurrent = [] { return false; }}));
  EXPECT_EQ(state()._operationSeq, operation);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_TRUE(MyVPN::state().activeServiceId);
}

// releasedEarly tells whether the button may already show off while the runner's stop call is
// still pending.
struct ReleaseCase {
  DisconnectSource source;
  bool releasedEarly;
};

TEST_F(HomeDisconnectTest, TheButtonGoesOffAsSoonAsTheTunnelIsDownUnlessTheTroubleShooterStops) {
  for (const ReleaseCase& c : {ReleaseCase{DisconnectSource::user, true}, ReleaseCase{DisconnectSource::autofix, false},
                               ReleaseCase{DisconnectSource::checkReconnect, false}}) {
    SCOPED_TRACE(std::string(wireName(c.source)));
    resetWorld();
    tunnelUp();
    // No wish to resume: a tunnel brought back after the stop could only be the queued press's.
    settle(VpnDesiredState::forget("test"));
    // The held reply keeps the stop call open, which gives the test a window between the tunnel
    // going down and the call ending.
    runner.vpn.script("wireguardDisconnect", {Reply::hold()});
    toolkit::async::Future<void> stop = state()._disconnect({.source = c.source});
    tester.executor().runUntilIdle();
    EXPECT_EQ(state().connectState(), ConnectState::disconnecting);
    // The tunnel goes down while the stop call still runs.
    tunnelIs(ServiceState::absent);
    advance(2s);
    // If the stop had already finished, an off button would prove nothing about the early release.
    ASSERT_FALSE(stop.isReady());
    EXPECT_EQ(state().connectState(), c.releasedEarly ? ConnectState::disconnect : ConnectState::disconnecting);
    EXPECT_EQ(traced("button released before the stop finished"), c.releasedEarly);
    // The stop call then fails.
    std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardDisconnect");
    ASSERT_TRUE(held);
    // The call fails only after the tunnel is gone. The page goes by the tunnel's state, so the
    // error is not shown and the button ends off for all three sources, including the two that
    // were not released early.
    held->fail("STOP_FAILED", "the service did not answer");
    settle(stop);
    EXPECT_EQ(state().connectState(), ConnectState::disconnect);
    EXPECT_FALSE(state()._homeError) << "the tunnel is down: nothing to report";
  }
}

TEST_F(HomeDisconnectTest, AStopThatThrowsWhileTheTunnelStaysUpPutsTheButtonBackAndSaysSo) {
  tunnelUp();
  // Here the call fails with the tunnel still up, the opposite of the late failure above: the same
  // kind of error now has to reach the user, and the button must not claim the tunnel is off.
  runner.vpn.setDefault("wireguardDisconnect", Reply::error("STOP_FAILED", "the service did not stop"));
  settle(state()._disconnect({}));
  EXPECT_EQ(state().connectState(), ConnectState::connect) << "back to where it was";
  EXPECT_EQ(state()._homeError, "disconnect_stop_unconfirmed");
  ASSERT_TRUE(state()._homeErrorOrigin);
  EXPECT_TRUE(state()._homeErrorOrigin->isCurrent());
}

TEST_F(HomeDisconnectTest, ATunnelThatNeverGoesDownIsStoppedAgainAndReportedAfterThePolls) {
  tunnelUp();
  // The runner says it stopped, but the service keeps running.
  runner.vpn.setDefault("wireguardDisconnect", Reply::value(true));
  // The polling runs on virtual time, so the limit is raised from settle()'s default of ten
  // minutes; settle() still returns as soon as the stop ends.
  settle(state()._disconnect({}), std::chrono::hours(2));
  EXPECT_TRUE(traced("disconnect: VPN stop observation unavailable after poll"));
  EXPECT_EQ(state()._homeError, "disconnect_stop_unconfirmed");
  EXPECT_EQ(state().connectState(), ConnectState::connect) << "the last scan";
  EXPECT_GT(runner.vpn.callCount("wireguardDisconnect"), 1u) << "a tunnel seen up again is stopped again";
}

// How the stop ends while a press is queued; only userStop may start the queued reconnect.
enum class QueuedEnd { userStop, appStop, staleStop };

TEST_F(HomeDisconnectTest, AReconnectQueuedDuringTheStopStartsOnlyAfterTheUsersOwnStopEndedOff) {
  for (const QueuedEnd end : {QueuedEnd::userStop, QueuedEnd::appStop, QueuedEnd::staleStop}) {
    SCOPED_TRACE(static_cast<int>(end));
    resetWorld();
    tunnelUp();
    // No wish to resume: a tunnel brought back after the stop could only be the queued press's.
    settle(VpnDesiredState::forget("test"));
    runner.vpn.script("wireguardDisconnect", {Reply::hold()});
    // staleStop is also a user stop, so the operation number alone separates it from userStop.
    const DisconnectSource source = end == QueuedEnd::appStop ? DisconnectSource::app : DisconnectSource::user;
    toolkit::async::Future<void> stop = state()._disconnect({.source = source});
    tester.executor().runUntilIdle();
    // The user presses the button during the stop.
    state()._connectFlow._reconnectQueued = true;
    // A newer operation number makes the running stop outdated. Its completion must then not start
    // a connect on behalf of the operation that took over.
    if (end == QueuedEnd::staleStop) ++state()._operationSeq;
    std::optional<korvel::testing::fakes::HeldCall> held = runner.vpn.nextHeld("wireguardDisconnect");
    ASSERT_TRUE(held);
    held->release();
    settle(stop);
    const bool reconnects = end == QueuedEnd::userStop;
    EXPECT_EQ(tracedCount("button: starting queued reconnect after disconnect completed"), reconnects ? 1u : 0u);
    // The flag is cleared in all three cases, also when the press is dropped; left set, it could
    // start a connect after some later stop.
    EXPECT_FALSE(state()._connectFlow._reconnectQueued);
    // The queued reconnect is a real connect of the user's, once.
    advance(10s);
    // tunnelUp() cleared the calls, so its own connect is not counted: 1 is the queued press, 0
    // means nothing brought the tunnel back during the ten seconds.
    EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), reconnects ? 1u : 0u);
    if (reconnects) {
      EXPECT_EQ(state().connectState(), ConnectState::connect);
      EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1");
    }
  }
}

struct StuckCase {
  const char* name;
  DisconnectSource source;
  time::Duration connectingFor;
  bool recorded;
};

// The limit is inclusive: 10 s is recorded and 9.9 s is not. The 12 s case is past the limit but
// comes from the app, so age alone is not enough.
TEST_F(HomeDisconnectTest, AUsersStopOfAConnectOlderThanTenSecondsIsAStuckConnect) {
  const std::vector<StuckCase> cases = {
      {"user after 10 s", DisconnectSource::user, 10s, true},
      {"user after 9.9 s", DisconnectSource::user, 9900ms, false},
      {"watchdog after 12 s", DisconnectSource::app, 12s, false},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Also clears the log; without it the first case's record would still be found in the two
    // cases that expect none.
    resetWorld();
    openPage();
    // The controller's tunnel is up, but the page is put to connecting with its tunnel poll
    // stopped, so it does not move on to connected while the time passes.
    raiseTunnel(ConnectState::connecting);
    advance(c.connectingFor);
    settle(state()._disconnect({.source = c.source}));
    EXPECT_EQ(state().connectState(), ConnectState::disconnect);
    EXPECT_EQ(stuckRecorded(), c.recorded);
    // A start time left behind would make a later connect look older than it is.
    EXPECT_FALSE(state()._connectingSince);
  }
}

TEST_F(HomeDisconnectTest, OnlyAStopThatIsNotTheCustomersLeavesTheWishResumable) {
  for (const DisconnectSource source : {DisconnectSource::user, DisconnectSource::app}) {
    SCOPED_TRACE(std::string(wireName(source)));
    resetWorld();
    tunnelUp();
    ASSERT_TRUE(VpnDesiredState::wanted()) << "a connect remembers the wish";
    settle(state()._disconnect({.source = source}));
    // Both reads depend on the source alone: the user's stop drops the wish, while the app's stop
    // keeps it, so the session may be resumed.
    EXPECT_EQ(VpnDesiredState::sessionResumeEligible(), source == DisconnectSource::app);
    EXPECT_EQ(VpnDesiredState::wanted(), source == DisconnectSource::app);
  }
}

TEST_F(HomeDisconnectTest, ACapturedStopIsConfirmedOrFailsItsCallerWithTheButtonRestored) {
  for (const bool confirms : {true, false}) {
    SCOPED_TRACE(confirms ? "confirmed" : "not confirmed");
    resetWorld();
    tunnelUp();
    // Takes the place of the stop the page would issue itself. The unconfirmed variant answers
    // false without touching the controller, so the tunnel really stays up.
    const CapturedStop stop = [confirms](DisconnectSource source, AdoptHook onIntent) {
      if (!confirms) return toolkit::async::makeReadyFuture(false);
      toolkit::async::Future<bool> issued = MyVPN::_beginDisconnect(source);
      // The hook runs after the stop was issued, so it is given the revision as it stands with
      // this stop included.
      if (onIntent) onIntent(MyVPN::state().intentRevision);
      return issued;
    };
    toolkit::async::Future<void> done =
        state()._disconnect({.source = DisconnectSource::autofix, .capturedStop = stop});
    // Looked at as the stop ends: an autofix stop leaves the wish resumable, so a later tick
    // may bring the tunnel back by itself.
    const time::MonoTime end = tester.clock().now() + 30s;
    while (!done.isReady() && tester.clock().now() < end) tester.pump(250ms);
    ASSERT_TRUE(done.isReady());
    if (confirms) {
      EXPECT_FALSE(done.hasError());
      EXPECT_EQ(state().connectState(), ConnectState::disconnect);
      EXPECT_FALSE(state()._homeError);
    } else {
      ASSERT_TRUE(done.hasError());
      // An unconfirmed captured stop is told twice: the caller gets the failed future, the user
      // gets the home error and the restored button.
      EXPECT_NE(toolkit::async::describe(done.error()).find("Autofix original stop not confirmed"), std::string::npos);
      EXPECT_EQ(state().connectState(), ConnectState::connect);
      EXPECT_EQ(state()._homeError, "disconnect_stop_unconfirmed");
    }
  }
}

// fails means the device test itself ends in an error, which is different from answering that
// there is no network.
enum class DeviceNetwork { up, down, fails };

struct SpareCase {
  const char* name;
  bool networkWorks;
  VPNProtocolType protocol;
  DeviceNetwork device;
  bool spared;
};

// The first row meets all three conditions: the network does not work, the protocol is Draxo and
// the device answers offline. Each other row changes just one of them, so a failing row names the
// condition that was ignored.
TEST_F(HomeDisconnectTest, OnlyADraxoTunnelOnADeviceWithoutNetworkIsSpared) {
  const std::vector<SpareCase> cases = {
      {"draxo, device offline", false, VPNProtocolType::korvelDraxo, DeviceNetwork::down, true},
      {"draxo, device online", false, VPNProtocolType::korvelDraxo, DeviceNetwork::up, false},
      {"draxo, network works", true, VPNProtocolType::korvelDraxo, DeviceNetwork::down, false},
      {"wireguard, device offline", false, VPNProtocolType::wireguard, DeviceNetwork::down, false},
      {"draxo, the device test fails", false, VPNProtocolType::korvelDraxo, DeviceNetwork::fails, false},
  };
  for (const SpareCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DeviceNetwork device = c.device;
    const auto deviceNetwork = [device]() -> toolkit::async::Future<bool> {
      if (device == DeviceNetwork::fails) {
        // The error has to be absorbed and count as not known to be offline, so the tunnel is not
        // spared.
        return toolkit::async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("no interfaces")));
      }
      return toolkit::async::makeReadyFuture(device == DeviceNetwork::up);
    };
    // The decision takes everything it needs as arguments, so no page is mounted and the world is
    // not reset between rows.
    EXPECT_EQ(settle(HomePageState::watchdogSparesOfflineTunnel(c.networkWorks, deviceNetwork, c.protocol)), c.spared);
  }
}

}  // namespace
}  // namespace korvel::app::testing
