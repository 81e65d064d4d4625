// The tunnel health watchdog on virtual time (its inspection and its decisions with the
// quick-reconnect limit and the back-off) and the offline-spare clock.

#include "app/services/quality/tunnel/tunnel_health_watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "app/services/quality/tunnel/offline_spare_clock.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// Drives the watchdog on virtual time in two ways: an inspection is a task whose verdict arrives
// as the executor advances, while a decision is synchronous and turns a verdict into an action
// using the record of earlier calls. The callbacks read the fixture's flags when called, so a test
// changes the world by setting a field between steps. Call order matters: userConnected() opens a
// clean record, and beginRecovery() must come before sessionStarted() for that record to survive.
// The offline-spare clock needs none of this and is fed wall times from a table.
class TunnelHealthWatchdogTest : public ::testing::Test {
 protected:
  // The lambdas capture the fixture rather than copies of its flags, so a flag flipped after the
  // watchdog is built still takes effect.
  TunnelHealthWatchdogConfig config() {
    TunnelHealthWatchdogConfig c;
    c.trafficProbe = [this] {
      ++probes;
      return async::makeReadyFuture(traffic);
    };
    c.deviceHasNetwork = [this] { return async::makeReadyFuture(hasNetwork); };
    c.connected = [this] { return connected; };
    c.busy = [this] { return busy; };
    return c;
  }
  // Pumps virtual time until the verdict is there. The longest inspection, a 2 s settle wait plus
  // 3 s between probes, takes 5 s, so the 60 s bound is reached just when the task hangs.
  TunnelHealth inspect(TunnelHealthWatchdog& watchdog, bool settle = true) {
    async::Future<TunnelHealth> f = watchdog.inspect(settle).future();
    executor.advanceUntil([&] { return f.isReady(); }, 60s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  }

  // The executor holds on to the clock and the scope to the executor, so this declaration order
  // also gives the right order of destruction.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  bool traffic = true;
  bool hasNetwork = true;
  bool connected = true;
  bool busy = false;
  int probes = 0;
};

TEST_F(TunnelHealthWatchdogTest, AnInspectionSettlesThenProbesTwiceThreeSecondsApart) {
  TunnelHealthWatchdog watchdog(config());
  const time::MonoTime start = clock.now();
  // Traffic flows, so the first probe decides and there is no second one: the 2 s measured below
  // are pure settle wait.
  EXPECT_EQ(inspect(watchdog), TunnelHealth::alive);
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(clock.now() - start, 2s) << "the settle wait";

  // A failed probe is repeated before the tunnel is called dead. Without the settle wait the time
  // is 0 s + 3 s, and the counter is cleared so that it shows this inspection's two probes.
  traffic = false;
  probes = 0;
  const time::MonoTime second = clock.now();
  EXPECT_EQ(inspect(watchdog, /*settle=*/false), TunnelHealth::dead);
  EXPECT_EQ(probes, 2);
  EXPECT_EQ(clock.now() - second, 3s);

  // The device's own network is down: the dead-looking tunnel is not blamed.
  hasNetwork = false;
  EXPECT_EQ(inspect(watchdog, false), TunnelHealth::unknown);
}

TEST_F(TunnelHealthWatchdogTest, AnInspectionIsUnknownWhenTheWorldMovesOrOneAlreadyRuns) {
  TunnelHealthWatchdog watchdog(config());
  // Left waiting in its settle time on purpose: the next call must find it unfinished. The 3 s
  // advance further down then covers the 2 s wait and one good probe.
  async::Future<TunnelHealth> first = watchdog.inspect().future();
  EXPECT_EQ(inspect(watchdog), TunnelHealth::unknown) << "a second inspection of the same session";
  executor.advance(3s);
  EXPECT_EQ(first.value(), TunnelHealth::alive);

  // The session changes during the settle wait. Traffic still flows, yet the verdict is dropped
  // because it would describe a tunnel that has been replaced.
  async::Future<TunnelHealth> moved = watchdog.inspect().future();
  watchdog.sessionStarted();
  executor.advance(3s);
  EXPECT_EQ(moved.value(), TunnelHealth::unknown) << "a new session";

  // Each flag is tried with the other one in its normal state, so either condition alone is shown
  // to be enough for unknown.
  busy = true;
  EXPECT_EQ(inspect(watchdog), TunnelHealth::unknown);
  busy = false;
  connected = false;
  EXPECT_EQ(inspect(watchdog), TunnelHealth::unknown);
}

// The first dead verdict spends the immediate reconnect, the second arms a 120 s wait, and each
// reconnect made when a wait runs out arms the next, longer one.
TEST_F(TunnelHealthWatchdogTest, DeadReconnectsOnceThenGivesUpOnAGrowingBackOff) {
  TunnelHealthWatchdog watchdog(config());
  watchdog.userConnected();
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
  EXPECT_EQ(watchdog.trigger(), "dead");
  // Marks the coming session as the watchdog's own. Without this call sessionStarted() would clear
  // the record and the next dead verdict would reconnect again.
  watchdog.beginRecovery();
  watchdog.sessionStarted();  // the recovery's own tunnel keeps the record
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::giveUp);
  ASSERT_TRUE(watchdog.nextRetryAt());
  EXPECT_EQ(*watchdog.nextRetryAt() - clock.now(), 120s);
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::giveUp) << "before the retry time";

  // The repeated 1800 s shows where the growth stops. The clock moves exactly to the retry time,
  // so a decision at that very moment already counts as due.
  for (const time::Duration step : {300s, 900s, 1800s, 1800s}) {
    clock.advance(*watchdog.nextRetryAt() - clock.now());
    EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
    EXPECT_EQ(watchdog.trigger(), "backoff");
    EXPECT_EQ(*watchdog.nextRetryAt() - clock.now(), step);
    // No time has passed since the reconnect, so the freshly armed wait blocks a second one.
    EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::giveUp);
  }
  // A tunnel the user connects again starts clean.
  watchdog.userConnected();
  EXPECT_FALSE(watchdog.nextRetryAt());
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
}

// An alive verdict gives the immediate reconnect back, which is why no round here meets the
// back-off. The total behind the limit is not given back, and it stops the seventh attempt.
TEST_F(TunnelHealthWatchdogTest, AtMostSixQuickReconnectsEachAfterTheTunnelWasSeenAlive) {
  TunnelHealthWatchdog watchdog(config());
  watchdog.userConnected();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
    watchdog.beginRecovery();
    watchdog.sessionStarted();
    EXPECT_EQ(watchdog.decide(TunnelHealth::alive), TunnelHealthAction::none);
  }
  EXPECT_EQ(watchdog.quickReconnects(), 6);
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::giveUp);
  // Even with the limit reached, an unknown verdict asks for no action: it is no evidence against
  // the tunnel.
  EXPECT_EQ(watchdog.decide(TunnelHealth::unknown), TunnelHealthAction::none);
}

TEST_F(TunnelHealthWatchdogTest, ANetworkChangeReconnectsPastTheLimitOncePerQuietTime) {
  TunnelHealthWatchdog watchdog(config());
  watchdog.userConnected();
  // Spends the immediate reconnect first, so that the next reconnect can be credited to the
  // network change.
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
  watchdog.networkChanged("network_change", clock.now());
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
  EXPECT_EQ(watchdog.trigger(), "network_change");
  // No virtual time has passed since the change that was just spent, so this one cannot buy
  // another reconnect.
  watchdog.networkChanged("network_change", clock.now());
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::giveUp) << "within 600 s of the last one";
  // Exactly 600 s is enough: the quiet time excludes its own end. The trigger checked below ties
  // the reconnect to the new change and not to a back-off.
  clock.advance(600s);
  watchdog.networkChanged("wake", clock.now());
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
  EXPECT_EQ(watchdog.trigger(), "wake");
}

TEST_F(TunnelHealthWatchdogTest, ATrafficProbeErrorReachesTheCallerAndEndsTheInspection) {
  TunnelHealthWatchdogConfig c = config();
  int calls = 0;
  // Fails on the first call and succeeds afterwards, so one watchdog can show both the error and
  // the recovery from it.
  c.trafficProbe = [&calls]() -> async::Future<bool> {
    if (++calls == 1) return async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("probe broke")));
    return async::makeReadyFuture(true);
  };
  c.deviceHasNetwork = [] { return async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("no"))); };
  TunnelHealthWatchdog watchdog(std::move(c));
  async::Future<TunnelHealth> failing = watchdog.inspect(false).future();
  // No time needs to pass: there is no settle wait, and the error ends the inspection instead of
  // leading to a second probe 3 s later.
  executor.runUntilIdle();
  ASSERT_TRUE(failing.isReady());
  EXPECT_THROW(failing.value(), std::runtime_error);
  // The mark is gone: the next inspection of the same generation runs.
  EXPECT_EQ(inspect(watchdog, false), TunnelHealth::alive);
}

// Blame is lifted from the tunnel when the device's network is known to be down. A probe that
// fails, or is not set at all, gives no such knowledge, so the verdict stays dead.
TEST_F(TunnelHealthWatchdogTest, AFailedNetworkProbeCountsAsANetworkSoTheTunnelIsDead) {
  TunnelHealthWatchdogConfig c = config();
  c.deviceHasNetwork = [] { return async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("no"))); };
  TunnelHealthWatchdog watchdog(std::move(c));
  traffic = false;
  EXPECT_EQ(inspect(watchdog, false), TunnelHealth::dead);
  TunnelHealthWatchdogConfig without = config();
  // An empty callback is a valid configuration and must be checked for before it is called.
  without.deviceHasNetwork = nullptr;
  TunnelHealthWatchdog bare(std::move(without));
  EXPECT_EQ(inspect(bare, false), TunnelHealth::dead);
}

TEST_F(TunnelHealthWatchdogTest, NetworkChangesAreOnePendingAtATimeAndQuietAroundASpentOne) {
  TunnelHealthWatchdog watchdog(config());
  watchdog.userConnected();
  EXPECT_TRUE(watchdog.networkChanged("wake"));
  // A refused change leaves the pending one untouched, so the first reason is the one that is
  // kept.
  EXPECT_FALSE(watchdog.networkChanged("network_change")) << "one is pending";
  EXPECT_EQ(watchdog.networkChangeReason(), "wake");
  // The immediate reconnect takes the pending change with its reason.
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
  EXPECT_EQ(watchdog.recoveryReason(), "wake");
  EXPECT_FALSE(watchdog.networkChangePending());
  EXPECT_FALSE(watchdog.lastNetworkRecoveryAt()) << "the immediate reconnect is not a network recovery";

  // An alive verdict forgets a pending change and the back-off.
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::giveUp);
  ASSERT_TRUE(watchdog.networkChanged("network_change"));
  EXPECT_EQ(watchdog.decide(TunnelHealth::alive), TunnelHealthAction::none);
  EXPECT_FALSE(watchdog.networkChangePending());
  EXPECT_FALSE(watchdog.nextRetryAt());

  // Past the immediate reconnect, a change spent on a reconnect closes the door for 600 s,
  // before and after it (a clock set back counts too).
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
  ASSERT_TRUE(watchdog.networkChanged("network_change"));
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
  const time::MonoTime spent = clock.now();
  // The distance to the spent change counts in both directions: 599 s on either side is refused,
  // 600 s is accepted.
  EXPECT_FALSE(watchdog.networkChanged("wake", spent + 599s));
  EXPECT_FALSE(watchdog.networkChanged("wake", spent - 599s));
  EXPECT_TRUE(watchdog.networkChanged("wake", spent + 600s));
}

TEST_F(TunnelHealthWatchdogTest, TheWatchdogsOwnRecoveryKeepsTheRecordOtherSessionsClearIt) {
  TunnelHealthWatchdog watchdog(config());
  watchdog.userConnected();
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
  EXPECT_TRUE(watchdog.beginRecovery());
  // Takes up the mark set by beginRecovery(): the counters stay and recovering() turns false, so
  // the mark covers this one session.
  watchdog.sessionStarted();
  EXPECT_EQ(watchdog.fastReconnects(), 1);
  EXPECT_TRUE(watchdog.fastReconnectUsed());
  EXPECT_FALSE(watchdog.recovering());
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::giveUp);
  // A session the watchdog did not bring starts clean.
  const int generation = watchdog.generation();
  // No beginRecovery() came before this one, so the count, the retry time and the spent immediate
  // reconnect are all cleared. The generation rises by one per session, which lets a running
  // inspection notice the change.
  watchdog.sessionStarted();
  EXPECT_EQ(watchdog.generation(), generation + 1);
  EXPECT_EQ(watchdog.fastReconnects(), 0);
  EXPECT_FALSE(watchdog.nextRetryAt());
  EXPECT_EQ(watchdog.decide(TunnelHealth::dead), TunnelHealthAction::reconnect);
}

// One row of the table: the input to judge() and the expected answer. The field after is the gap
// since the previous row, not a time since the start.
struct SpareStep {
  DeviceNetwork kind;
  std::optional<std::string> network;
  time::Duration after;
  bool spare;
  bool report;
};

TEST(OfflineSpareClockTest, SparesWithoutAddressAlwaysAndWithoutInternetForSixMinutesPerNetwork) {
  OfflineSpareClock clock;
  time::WallTime now{};
  // The rows depend on each other. On wlan0 the spell begins at 0 s, is still spared at 359 s and
  // ends at 360 s. The first eth0 row then clears the old state without sparing, and the row after
  // it starts a new spell with its own report.
  const std::vector<SpareStep> steps = {
      {DeviceNetwork::noAddress, "", 0s, true, true},
      {DeviceNetwork::noAddress, "", 60s, true, false},  // the same spell: reported once
      {DeviceNetwork::online, "eth0=192.168.1.2", 1s, false, false},
      {DeviceNetwork::noAddress, "", 1s, true, true},  // a new spell
      {DeviceNetwork::noInternet, "wlan0=10.0.0.2", 1s, true, true},
      {DeviceNetwork::noInternet, "wlan0=10.0.0.2", 359s, true, false},
      {DeviceNetwork::noInternet, "wlan0=10.0.0.2", 1s, false, false},  // 360 s passed
      {DeviceNetwork::noInternet, "eth0=192.168.1.2", 1s, false, false},  // another network: cleared
      {DeviceNetwork::noInternet, "eth0=192.168.1.2", 1s, true, true},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    // The gaps add up, so removing or reordering a row shifts the time of all later ones.
    now += steps[i].after;
    const OfflineSpareJudgement judged = clock.judge(steps[i].kind, steps[i].network, now);
    EXPECT_EQ(judged.spare, steps[i].spare);
    EXPECT_EQ(judged.report, steps[i].report);
  }
}

}  // namespace
}  // namespace korvel::app
