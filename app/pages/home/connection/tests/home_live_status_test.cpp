// The live status sync, the app's lifecycle and the automatic resume, on virtual time over the
// real controller and the fake runner: the button follows a tunnel that dropped, came back or
// reconnects by itself outside the app, only the second disagreeing sync acts, and a tunnel
// the app did not see the customer stop comes back by itself.

#include <gtest/gtest.h>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/update/app_updater.h"
#include "lib/time/civil_time.h"
#include "lib/time/local_time.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;

class HomeLiveStatusTest : public HomeConnectionWorld {
 protected:
  // The listed service's tunnel is up, the page shows it and the user's wish names it.
  void tunnelUp() { HomeConnectionWorld::tunnelUp(/*wished=*/true); }
  void sync() { settle(state()._syncLiveTunnelStatus()); }
  bool pollPending() {
    return state()._liveTunnel._tunnelPollTimer && state()._liveTunnel._tunnelPollTimer->isActive();
  }
  // The tunnel dropped outside the app and two syncs turned the button off.
  void droppedOutside() {
    tunnelIs(ServiceState::absent);
    sync();
    sync();
    ASSERT_EQ(state().connectState(), ConnectState::disconnect);
  }
};

TEST_F(HomeLiveStatusTest, ATunnelStoppedOutsideTheAppTurnsTheButtonOffOnTheSecondSync) {
  tunnelUp();
  tunnelIs(ServiceState::absent);
  sync();
  EXPECT_EQ(state().connectState(), ConnectState::connect) << "one disagreeing sync changes nothing";
  EXPECT_EQ(state()._liveTunnel._liveMismatchPolls, 1);
  EXPECT_FALSE(traced("live tunnel: stopped outside the app"));

  sync();
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);
  EXPECT_TRUE(state()._liveTunnel._liveStoppedOutside);
  EXPECT_EQ(state()._liveTunnel._liveMismatchPolls, 0);
  EXPECT_EQ(tracedCount("live tunnel: stopped outside the app"), 1u);
  EXPECT_TRUE(loggedLine("connection_events", "disconnected source=system service_id=svc-1 protocol=wireguard"));
  // The device has its network and the tunnel is not Draxo: the customer stopped it.
  tester.executor().runUntilIdle();
  EXPECT_TRUE(traced("taken as the customer's, the wish is dropped"));
  EXPECT_FALSE(VpnDesiredState::wanted());
}

// A tunnel that went off because a connect moves to another service is not the customer's stop.
TEST_F(HomeLiveStatusTest, ATunnelOffWhileAConnectIsOnItsWayKeepsTheWish) {
  tunnelUp();
  const std::uint64_t pending = MyVPN::_beginPendingConnect("svc-2", std::nullopt, MyVPN::state().intentRevision);
  tunnelIs(ServiceState::absent);
  sync();
  sync();
  ASSERT_EQ(state().connectState(), ConnectState::disconnect);
  tester.executor().runUntilIdle();
  EXPECT_TRUE(traced("the VPN is off while a connect is on its way -- the wish stays"));
  EXPECT_FALSE(traced("taken as the customer's, the wish is dropped"));
  EXPECT_TRUE(VpnDesiredState::wanted());
  MyVPN::_endPendingConnect(pending);
}

TEST_F(HomeLiveStatusTest, ATunnelThatComesBackTurnsTheButtonOnAndBecomesTheWishAgain) {
  tunnelUp();
  VpnDesiredState::markSessionResumeEligible();
  droppedOutside();
  state()._stopTunnelPoll();
  settle(VpnDesiredState::forget("test"));
  ASSERT_FALSE(VpnDesiredState::wanted());

  tunnelIs(ServiceState::running);
  sync();
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_FALSE(state()._liveTunnel._liveStoppedOutside);
  EXPECT_EQ(tracedCount("live tunnel: connection restored"), 1u);
  // The tunnel stopped and came back without reconnecting by itself first: the telemetry
  // has no reconnect to call restored.
  EXPECT_FALSE(loggedLine("connection_events", "tunnel_restored service_id=svc-1 protocol=wireguard"));
  tester.executor().runUntilIdle();
  EXPECT_EQ(VpnDesiredState::sessionWish(), (VpnWish{VPNProtocolType::wireguard, "svc-1"}));
  EXPECT_TRUE(pollPending()) << "the health poll runs again";

  // Up and agreed: a sync only looks.
  logs.clear();
  const int session = state()._tunnelHealthWatchdog().session();
  sync();
  EXPECT_FALSE(traced("live tunnel:"));
  EXPECT_EQ(state()._tunnelHealthWatchdog().session(), session) << "no new health session";
}

TEST_F(HomeLiveStatusTest, ATunnelReconnectingByItselfShowsConnectingAndIsCheckedFrom180Seconds) {
  tunnelUp();
  tunnelIs(ServiceState::startPending);
  sync();
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  sync();
  EXPECT_EQ(state().connectState(), ConnectState::connecting);
  EXPECT_TRUE(state()._liveTunnel._reconnectingInPlace);
  EXPECT_EQ(tracedCount("live tunnel: reconnecting by itself"), 1u);
  EXPECT_TRUE(loggedLine("connection_events", "tunnel_reconnecting service_id=svc-1"));

  // Every sync counts 5 s at least: 35 syncs make 175 s, the 36th 180 s.
  for (int i = 0; i < 35; ++i) sync();
  EXPECT_FALSE(state()._liveTunnel._reconnectInPlaceChecking);
  EXPECT_FALSE(traced("checking whether traffic flows"));
  sync();
  EXPECT_TRUE(state()._liveTunnel._reconnectInPlaceChecking);
  EXPECT_EQ(state()._liveTunnel._reconnectInPlaceSeconds, 180);
  EXPECT_EQ(tracedCount("live tunnel: reconnecting by itself for 180s, checking whether traffic flows"), 1u);
  sync();
  EXPECT_EQ(tracedCount("checking whether traffic flows"), 1u) << "one check at a time";

  // The tunnel comes up while the watchdog waits: the button follows and no new phase starts.
  tunnelIs(ServiceState::running);
  advance(2s);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_FALSE(state()._liveTunnel._reconnectInPlaceSeconds);
}

TEST_F(HomeLiveStatusTest, AReconnectThatOutlastsTheWatchdogsWaitStartsAFreshPhase) {
  tunnelUp();
  tunnelIs(ServiceState::startPending);
  sync();
  sync();
  ASSERT_TRUE(state()._liveTunnel._reconnectingInPlace);
  for (int i = 0; i < 36; ++i) sync();
  ASSERT_TRUE(state()._liveTunnel._reconnectInPlaceChecking);
  // The watchdog's wait ends with the network working and the tunnel still reconnecting: it
  // leaves the tunnel alone, and the next 180 s begin. Looked at as the wait ends: the page's
  // own 5 s tick keeps syncing, and each of its syncs counts towards the new phase.
  const time::MonoTime end = tester.clock().now() + 40s;
  while (state()._liveTunnel._reconnectInPlaceChecking && tester.clock().now() < end) tester.pump(10ms);
  EXPECT_TRUE(traced("connect watchdog: still connecting, but the network works"));
  EXPECT_EQ(state().connectState(), ConnectState::connecting);
  EXPECT_TRUE(state()._liveTunnel._reconnectingInPlace);
  EXPECT_FALSE(state()._liveTunnel._reconnectInPlaceChecking);
  EXPECT_EQ(state()._liveTunnel._reconnectInPlaceTicks, 0);
  EXPECT_FALSE(state()._liveTunnel._reconnectInPlaceSeconds);
  for (int i = 0; i < 35; ++i) sync();
  EXPECT_EQ(tracedCount("checking whether traffic flows"), 1u);
  sync();
  EXPECT_EQ(tracedCount("checking whether traffic flows"), 2u);
}

TEST_F(HomeLiveStatusTest, TheSyncLeavesAButtonOfAnOperationAlone) {
  tunnelUp();
  tunnelIs(ServiceState::absent);
  state().connectState(ConnectState::disconnecting);
  state()._liveTunnel._liveMismatchPolls = 1;
  sync();
  sync();
  EXPECT_EQ(state().connectState(), ConnectState::disconnecting);
  EXPECT_EQ(state()._liveTunnel._liveMismatchPolls, 0);
  EXPECT_FALSE(traced("live tunnel:"));

  // A connect call owns the tunnel: nothing at all.
  state().connectState(ConnectState::connect);
  state()._connectFlow._connectCallRunning = true;
  sync();
  sync();
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  state()._connectFlow._connectCallRunning = false;
}

TEST_F(HomeLiveStatusTest, AnOffTheAppCausedIsResumedByTheTick) {
  tunnelUp();
  VpnDesiredState::markSessionResumeEligible();
  droppedOutside();
  tester.executor().runUntilIdle();
  EXPECT_TRUE(VpnDesiredState::wanted()) << "an off the app caused keeps the wish";

  state()._autoResumeTick();
  EXPECT_TRUE(state()._liveTunnel._disconnectedSince);
  ASSERT_TRUE(state()._liveTunnel._autoResume);
  EXPECT_TRUE(state()._liveTunnel._autoResume->scheduled());
  // The first attempt comes 5 s (spread by a quarter) after the request.
  advance(3s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  advance(10s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_TRUE(traced("auto resume: wireguard on svc-1, the app stopped the VPN and the customer did not"));
  advance(5s);
  EXPECT_EQ(state().connectState(), ConnectState::connect);

  state()._autoResumeTick();
  EXPECT_FALSE(state()._liveTunnel._disconnectedSince);
  EXPECT_FALSE(state()._liveTunnel._autoResume->scheduled());
}

// A silent health recovery stops the tunnel and connects it again itself: the resume waits
// while it runs, and takes over when it ended with the VPN off.
TEST_F(HomeLiveStatusTest, TheResumeWaitsForARunningHealthRecovery) {
  tunnelUp();
  VpnDesiredState::markSessionResumeEligible();
  droppedOutside();
  tester.executor().runUntilIdle();
  state()._health._tunnelHealthInRecovery = true;
  state()._autoResumeTick();
  advance(30s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  EXPECT_EQ(state().connectState(), ConnectState::disconnect);

  state()._health._tunnelHealthInRecovery = false;
  state()._autoResumeTick();
  advance(30s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

TEST_F(HomeLiveStatusTest, WithoutAWishEveryTickResetsTheResume) {
  openPage();
  ASSERT_FALSE(VpnDesiredState::wanted());
  state()._liveTunnel._disconnectedSince = tester.clock().wallNow();
  state()._autoResumeController().request();
  ASSERT_TRUE(state()._liveTunnel._autoResume->scheduled());
  state()._autoResumeTick();
  EXPECT_FALSE(state()._liveTunnel._autoResume->scheduled());
  EXPECT_FALSE(state()._liveTunnel._disconnectedSince);
}

// A journal line as the core writes it: its local time "MM-DD HH:MM:SS", a blank, the text.
std::string stamped(time::WallTime at, const std::string& text) {
  const time::CivilTime local = time::localCivil(at, time::processUtcOffset);
  std::string line;
  time::appendZeroPadded(line, local.month, 2);
  line += '-';
  time::appendZeroPadded(line, local.day, 2);
  line += ' ';
  time::appendTimeOfDay(line, local);
  return line + " " + text;
}

struct RestartCase {
  const char* name;
  // How long before now the core wrote that it closed the tunnel; none: it did not.
  std::optional<std::chrono::seconds> closedAgo;
  bool kept;
};

// Only a restart line of the last five minutes, after the last carrier start, keeps the wish.
TEST_F(HomeLiveStatusTest, ADraxoTunnelTheCoreClosedForARestartKeepsTheWish) {
  using toolkit::channels::EncodableList;
  using toolkit::channels::EncodableValue;
  openPage();
  const RestartCase cases[] = {
      {"closed just now", 1s, true},
      {"closed 299 s ago", 299s, true},
      {"no restart line", std::nullopt, false},
      {"closed 301 s ago", 301s, false},
      {"closed an hour ago", 3600s, false},
  };
  for (const RestartCase& c : cases) {
    SCOPED_TRACE(c.name);
    settle(VpnDesiredState::remember("svc-1", VPNProtocolType::korvelDraxo));
    state().connectState(ConnectState::disconnect);
    const time::WallTime now = tester.clock().wallNow();
    EncodableList journal{EncodableValue(stamped(now - 2h, "carrier ready")),
                          EncodableValue(stamped(now - 2h, "pool DRAXO/2 2 carriers"))};
    if (c.closedAgo) {
      journal.push_back(
          EncodableValue(stamped(now - *c.closedAgo, "carrier retry closed: profile exchange kept failing temporarily")));
    }
    runner.draxo.script("diagnostics", {Reply::value(EncodableValue(journal))});
    logs.clear();
    EXPECT_EQ(settle(state()._resumeUnexplainedOff()), c.kept);
    EXPECT_EQ(VpnDesiredState::wanted(), c.kept);
    EXPECT_EQ(VpnDesiredState::sessionResumeEligible(), c.kept);
    EXPECT_EQ(traced("the DRAXO extension closed the tunnel to be restarted -- the app resumes it"), c.kept);
    EXPECT_EQ(traced("taken as the customer's, the wish is dropped"), !c.kept);
    VpnDesiredState::reset();
  }
}

struct AttemptCase {
  const char* name;
  std::function<void(HomePageState&)> arrange;
  ResumeOutcome outcome;
  bool signOut = false;
};

TEST_F(HomeLiveStatusTest, AnAttemptStepsAsideWhileAnythingElseOwnsTheTunnel) {
  const std::vector<AttemptCase> cases = {
      {"a switch runs", [](HomePageState& t) { t._switch._switching = true; }, ResumeOutcome::busy},
      {"an update installs", [](HomePageState&) { AppUpdater::installingFlag() = true; }, ResumeOutcome::busy},
      {"a wait for the tunnel runs", [](HomePageState& t) { t._connectFlow._connectWaitRunning = true; },
       ResumeOutcome::busy},
      {"another protocol is selected", [](HomePageState& t) { t._protocol = VPNProtocolType::openvpn; },
       ResumeOutcome::done},
      {"signed out", [](HomePageState&) {}, ResumeOutcome::done, true},
  };
  for (const AttemptCase& c : cases) {
    SCOPED_TRACE(c.name);
    tunnelUp();
    VpnDesiredState::markSessionResumeEligible();
    droppedOutside();
    c.arrange(state());
    if (c.signOut) signOutNow();
    EXPECT_EQ(settle(state()._autoResumeAttempt()), c.outcome);
    EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u) << "nothing connected";
    AppUpdater::installingFlag() = false;
    state()._switch._switching = false;
    state()._connectFlow._connectWaitRunning = false;
    resetWorld();
  }
}

struct FailedResumeCase {
  const char* message;
  ResumeOutcome outcome;
  bool wishKept;
};

TEST_F(HomeLiveStatusTest, AResumeThatFailsOnABusyDeviceIsRetriedAndAnExpiredServiceEndsTheResumes) {
  const std::vector<FailedResumeCase> cases = {
      {"Device or resource busy", ResumeOutcome::retry, true},
      {"listen udp: address already in use", ResumeOutcome::retry, true},
      {"Cannot create the tunnel interface", ResumeOutcome::retry, true},
      {"carrier failure: timeout", ResumeOutcome::carrierTimeout, true},
      {"SERVICE_EXPIRED", ResumeOutcome::done, false},
  };
  for (const FailedResumeCase& c : cases) {
    SCOPED_TRACE(c.message);
    tunnelUp();
    VpnDesiredState::markSessionResumeEligible();
    droppedOutside();
    runner.vpn.script("wireguardConnect", {Reply::error("WIREGUARD_ERROR", std::string(c.message))});
    const ResumeOutcome outcome = settle(state()._autoResumeAttempt());
    ASSERT_TRUE(MyVPN::state().lastConnectResult);
    EXPECT_NE(MyVPN::state().lastConnectResult->detail.value_or("").find(c.message), std::string::npos)
        << MyVPN::state().lastConnectResult->detail.value_or("");
    EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(VpnDesiredState::wanted(), c.wishKept);
    if (!c.wishKept) {
      // The refused resume reports the stop the status poll already reported as the
      // system's: the telemetry drops that one repeat.
      EXPECT_FALSE(loggedLine("connection_events", "disconnected source=app service_id=svc-1"));
    }
    resetWorld();
  }
}

struct DetailCase {
  const char* detail;
  bool refusedForGood;
  bool carrierTimeout;
};

TEST(HomeResumeDetailTest, BusyDevicesAndHeldAddressesAreRetriedNotRefused) {
  const std::vector<DetailCase> cases = {
      {"WireGuard: Device or resource busy", false, false},
      {"bind: address already in use", false, false},
      {"Cannot create the tunnel interface", false, false},
      {"DRAXO carrier failure: timeout", false, true},
      {"draxo: CARRIER_TIMEOUT after 30s", false, true},
      {"SERVICE_EXPIRED", true, false},
      {"vpn_permission_denied", true, false},
      {"device_limit reached", true, false},
      {"not signed in", true, false},
      {"something else", false, false},
      {"", false, false},
  };
  for (const DetailCase& c : cases) {
    SCOPED_TRACE(c.detail);
    EXPECT_EQ(HomePageState::resumeRefusedForGood(c.detail), c.refusedForGood);
    EXPECT_EQ(HomePageState::isCarrierTimeoutDetail(c.detail), c.carrierTimeout);
  }
}

}  // namespace
}  // namespace korvel::app::testing
