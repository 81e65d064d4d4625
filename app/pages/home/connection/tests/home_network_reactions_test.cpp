// The page's reactions to outside signals and to the app's lifecycle, on virtual time over the
// real controller and the fake runner: a network change or wake re-arms the resume and checks
// a connected tunnel 20 s later, the API coming back refreshes the services, an installer that
// did not start reconnects, and coming back to the foreground follows the tunnel as it is.

#include <gtest/gtest.h>

#include "app/pages/home/connection/tests/home_connection_world.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/network_events/network_wake_watch.h"
#include "app/services/polling/api_backoff.h"
#include "app/pages/home/model/draxo_journal_window.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/update/app_updater.h"
#include "lib/time/rfc3339.h"

namespace korvel::app::testing {
namespace {

using namespace std::chrono_literals;
using toolkit::ui::AppLifecycleState;

class HomeNetworkReactionsTest : public HomeConnectionWorld {
 protected:
  void tunnelUp() { HomeConnectionWorld::tunnelUp(/*wished=*/true); }
  void publish(NetworkWakeReason reason) {
    NetworkWakeWatch::instance().publish(reason, reason == NetworkWakeReason::woke ? 600s : 0s);
    tester.executor().runUntilIdle();
  }
  static void bump(toolkit::async::ValueNotifier<int>& counter) { counter.setValue(counter.value() + 1); }
};

TEST_F(HomeNetworkReactionsTest, AChangeWhileConnectedChecksTheTunnel20SecondsLaterOneChangeAtATime) {
  tunnelUp();
  publish(NetworkWakeReason::networkChanged);
  EXPECT_EQ(tracedCount("tunnel health: network_change, recovery re-armed; checking the tunnel in 20 s"), 1u);
  ASSERT_TRUE(state()._reactions._networkWakeTimer && state()._reactions._networkWakeTimer->isActive());
  ASSERT_TRUE(state()._reactions._tunnelNetworkCheck);
  const std::shared_ptr<TunnelNetworkCheck> check = state()._reactions._tunnelNetworkCheck;
  EXPECT_EQ(check->trigger(), "network_change");
  advance(19s);
  EXPECT_FALSE(check->finished());
  advance(2s);
  EXPECT_TRUE(check->finished());
  EXPECT_FALSE(check->skipped()) << "a connected tunnel is checked";
  EXPECT_FALSE(state()._reactions._tunnelNetworkCheck);

  // A wake a minute later is checked too: the change before it led to no reconnect. Another
  // change while that check is pending is refused.
  logs.clear();
  advance(60s);
  publish(NetworkWakeReason::woke);
  EXPECT_EQ(tracedCount("tunnel health: wake, recovery re-armed"), 1u);
  ASSERT_TRUE(state()._reactions._tunnelNetworkCheck);
  logs.clear();
  publish(NetworkWakeReason::networkChanged);
  EXPECT_FALSE(traced("tunnel health:"));
  EXPECT_EQ(state()._reactions._tunnelNetworkCheck->trigger(), "wake");

  // Past the quiet time the next change is checked again.
  advance(600s);
  publish(NetworkWakeReason::networkChanged);
  EXPECT_EQ(tracedCount("tunnel health: network_change, recovery re-armed"), 1u);
  EXPECT_TRUE(state()._reactions._tunnelNetworkCheck);
}

TEST_F(HomeNetworkReactionsTest, ACheckThatFindsThePageConnectingIsFinishedAsSkipped) {
  tunnelUp();
  publish(NetworkWakeReason::woke);
  ASSERT_TRUE(state()._reactions._tunnelNetworkCheck);
  const std::shared_ptr<TunnelNetworkCheck> check = state()._reactions._tunnelNetworkCheck;
  state().connectState(ConnectState::connecting);
  advance(21s);
  EXPECT_TRUE(check->finished());
  EXPECT_EQ(check->skipped(), "connecting");
  EXPECT_EQ(check->result(), "unknown");
  EXPECT_TRUE(loggedLine("tunnel_network_check", "trigger=wake asleep_s=600 result=unknown action=none"));
}

TEST_F(HomeNetworkReactionsTest, AWakeWhileOffWithAWishNudgesTheResumeEvenWhenTheWatchdogRefuses) {
  tunnelUp();
  VpnDesiredState::markSessionResumeEligible();
  tunnelIs(ServiceState::absent);
  settle(state()._syncLiveTunnelStatus());
  settle(state()._syncLiveTunnelStatus());
  ASSERT_EQ(state().connectState(), ConnectState::disconnect);
  // A check is pending already: the watchdog refuses the event.
  ASSERT_TRUE(state()._tunnelHealthWatchdog().networkChanged("network_change", tester.clock().now()));
  logs.clear();

  publish(NetworkWakeReason::woke);
  ASSERT_TRUE(state()._liveTunnel._autoResume);
  EXPECT_TRUE(state()._liveTunnel._autoResume->scheduled());
  EXPECT_FALSE(traced("tunnel health:"));
  // The nudge runs the attempt about 3 s later, and it brings the tunnel back.
  advance(5s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  advance(5s);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

TEST_F(HomeNetworkReactionsTest, TheApiBackRefreshesTheServicesAtOnce) {
  openPage();
  state()._polling._ticksSincePoll = 40;
  ASSERT_FALSE(state()._servicesList._revalidationFuture);
  bump(ApiBackoff::instance().resets());
  EXPECT_EQ(state()._polling._ticksSincePoll, 0);
  EXPECT_TRUE(state()._servicesList._revalidationFuture) << "a background revalidation runs";

  // In the background it waits for the next resume.
  advance(5s);
  state()._polling._ticksSincePoll = 40;
  state().didChangeAppLifecycleState(AppLifecycleState::paused);
  bump(ApiBackoff::instance().resets());
  EXPECT_EQ(state()._polling._ticksSincePoll, 40);
}

TEST_F(HomeNetworkReactionsTest, AnInstallerThatDidNotStartReconnectsUnlessASwitchRunsOrSignedOut) {
  openPage();
  state()._switch._switching = true;
  bump(AppUpdater::reconnectRequests());
  advance(1s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  state()._switch._switching = false;

  signOutNow();
  bump(AppUpdater::reconnectRequests());
  advance(1s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  EXPECT_FALSE(traced("update: install did not start"));

  signInAs("owner-1");
  bump(AppUpdater::reconnectRequests());
  EXPECT_EQ(tracedCount("update: install did not start, reconnecting"), 1u);
  advance(10s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

TEST_F(HomeNetworkReactionsTest, BackInTheForegroundTheButtonFollowsTheTunnelAsItIs) {
  openPage();
  state().didChangeAppLifecycleState(AppLifecycleState::hidden);
  EXPECT_TRUE(state()._reactions._appInBackground);
  EXPECT_TRUE(state()._reactions._wasBackgrounded);
  // Meanwhile the tunnel came up outside the page (the page issued no connect).
  raiseTunnel(ConnectState::disconnect);
  state().connectState(ConnectState::disconnect);
  state()._free._trialDismissed = true;

  state().didChangeAppLifecycleState(AppLifecycleState::resumed);
  advance(2s);
  EXPECT_FALSE(state()._reactions._appInBackground);
  EXPECT_FALSE(state()._reactions._wasBackgrounded);
  EXPECT_FALSE(state()._free._trialDismissed);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
  EXPECT_EQ(state()._protocol, VPNProtocolType::wireguard);
  EXPECT_TRUE(state()._liveTunnel._tunnelPollTimer && state()._liveTunnel._tunnelPollTimer->isActive())
      << "the health poll runs";
}

TEST_F(HomeNetworkReactionsTest, ComingBackWhileOffWithAWishResumesTheTunnel) {
  tunnelUp();
  VpnDesiredState::markSessionResumeEligible();
  state().didChangeAppLifecycleState(AppLifecycleState::paused);
  tunnelIs(ServiceState::absent);
  state().connectState(ConnectState::disconnect);

  state().didChangeAppLifecycleState(AppLifecycleState::resumed);
  ASSERT_TRUE(state()._liveTunnel._autoResume);
  EXPECT_TRUE(state()._liveTunnel._autoResume->scheduled()) << "nudged: an attempt about 3 s later";
  advance(5s);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  advance(5s);
  EXPECT_EQ(state().connectState(), ConnectState::connect);
}

TEST_F(HomeNetworkReactionsTest, ATunnelTheSystemStartedForAnotherServiceBecomesTheSelection) {
  listed = wireGuard("svc-1");
  const ActiveServicePtr other = wireGuard("svc-2");
  MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
  show(listed, VPNProtocolType::wireguard, {other});
  ASSERT_TRUE(settle(MyVPN::connectService(other, VPNProtocolType::wireguard)));
  // The page had not followed it yet.
  state()._selectedService = listed;
  logs.clear();

  state()._followTunnelStartedBySystem(ConnectionStatus::connected);
  EXPECT_EQ(state()._selectedService->id(), "svc-2");
  EXPECT_EQ(tracedCount("tunnel up for svc-2 without a tap, ticking it instead of svc-1"), 1u);

  // Not while a connect call or an apply runs.
  state()._selectedService = listed;
  state()._connectFlow._connectCallRunning = true;
  state()._followTunnelStartedBySystem(ConnectionStatus::connected);
  EXPECT_EQ(state()._selectedService->id(), "svc-1");
  state()._connectFlow._connectCallRunning = false;
}

struct JournalWindowCase {
  const char* name;
  // The app's clock, UTC.
  const char* now;
  // The line's local stamp in a zone 3 hours east of UTC.
  const char* stamp;
  bool within;
};

// The core's stamps carry no year and local time: read on the app's clock, across the turn of
// the year and a leap day, with five minutes as the window.
TEST(HomeDraxoJournalTest, OnlyLinesOfTheLastFiveMinutesOnTheAppsClockCount) {
  const time::UtcOffsetAt zone = [](time::WallTime) { return std::chrono::seconds(3 * 3600); };
  const JournalWindowCase cases[] = {
      {"same second", "2026-06-10T12:00:00Z", "06-10 15:00:00", true},
      {"300 s before", "2026-06-10T12:00:00Z", "06-10 14:55:00", true},
      {"301 s before", "2026-06-10T12:00:00Z", "06-10 14:54:59", false},
      {"an hour before", "2026-06-10T12:00:00Z", "06-10 14:00:00", false},
      {"a minute ahead (clock set back)", "2026-06-10T12:00:00Z", "06-10 15:01:00", true},
      {"late on the 31st, read on the 1st", "2026-12-31T21:00:30Z", "12-31 23:59:50", true},
      {"the 31st read on the 1st, local", "2026-12-31T21:02:00Z", "12-31 23:58:30", true},
      {"the evening before, hours ago", "2027-01-01T00:00:00Z", "12-31 23:58:00", false},
      {"a leap day of last year, long ago", "2025-03-01T00:00:00Z", "02-29 02:59:00", false},
      {"a leap day this year", "2028-02-29T00:00:00Z", "02-29 02:58:00", true},
  };
  for (const JournalWindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const time::WallTime now = *time::parseRfc3339(c.now);
    const std::string line = std::string(c.stamp) + " carrier ready";
    EXPECT_EQ(journalLinesWithin({line}, now, kDraxoJournalWindow, zone).size(), c.within ? 1u : 0u);
  }
  const time::WallTime now = *time::parseRfc3339("2026-06-10T12:00:00Z");
  for (const std::string unstamped : {"carrier ready", "6-10 15:00:00 carrier ready", "06-10 15:00:00carrier",
                                      "13-40 15:00:00 carrier ready", "06-10 25:00:00 carrier ready", ""}) {
    EXPECT_TRUE(journalLinesWithin({unstamped}, now, kDraxoJournalWindow, zone).empty()) << unstamped;
  }
}

TEST(HomeDraxoJournalTest, TheCoreClosingTheTunnelForARestartCountsOnlyAfterTheLastCarrierReady) {
  const std::string closed = "carrier retry closed: profile exchange kept failing temporarily";
  EXPECT_TRUE(ConnectionEvents::draxoRestartRequestedIn({"carrier ready", "pool DRAXO/2", closed}));
  EXPECT_FALSE(ConnectionEvents::draxoRestartRequestedIn({closed, "carrier ready"}));
  EXPECT_FALSE(ConnectionEvents::draxoRestartRequestedIn({}));
  EXPECT_TRUE(ConnectionEvents::draxoRestartRequestedIn({"12:00:01 " + closed + " (3 tries)"}));
}

}  // namespace
}  // namespace korvel::app::testing
