// The network wake watch on virtual time: sleep detection by the gap between ticks, network
// changes by the fingerprint, one read at a time.

#include "app/services/network_events/network_wake_watch.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using async::Future;

// One fingerprint reading: a text, none (no usable answer) or a failed read.
struct Reading {
  // Empty with fails false is a read that succeeded without an answer; with fails true the future
  // itself carries an error. The watch must treat both as no news.
  std::optional<std::string> text;
  bool fails = false;
};
Reading net(const char* text) { return {text, false}; }
const Reading kNone{std::nullopt, false};
const Reading kFails{std::nullopt, true};

// Drives a watch whose reader is the script in `readings` and whose time is virtual, and collects
// in `heard` what it publishes. The watch is built but not started, so a test that never calls
// start() can use the script for a watch of its own.
class WakeWatchTest : public testing::AppLoopTest {
 protected:
  WakeWatchTest() {
    listener = watch.events().addScopedListener([this] { heard.push_back(*watch.events().value()); });
  }

  // The next scripted reading; the last one repeats.
  Future<std::optional<std::string>> read() {
    // Counted before the hold check, so a read left pending counts as well.
    ++reads;
    if (hold) {
      // Leaves the read pending until the test completes `held`; a later held read replaces this
      // completer.
      held.emplace(executor);
      return held->future();
    }
    // With {a, b} the reads give a, b, b, and so on. The script must hold at least one reading,
    // since back() of an empty deque is undefined.
    const Reading r = readings.size() > 1 ? readings.front() : readings.back();
    if (readings.size() > 1) readings.pop_front();
    if (r.fails) return async::makeFailedFuture<std::optional<std::string>>(std::make_exception_ptr(async::StateError("x")));
    return async::makeReadyFuture(r.text);
  }
  // The machine sleeps for `asleep`: its wall clock moves on, its timers do not.
  void sleep(time::Duration asleep) { clock.setWallTime(clock.wallNow() + asleep); }

  std::vector<NetworkWakeReason> reasons() const {
    std::vector<NetworkWakeReason> out;
    for (const NetworkWakeEvent& e : heard) out.push_back(e.reason);
    return out;
  }

  async::Executor::Scope scope{executor};
  std::deque<Reading> readings{net("eth0=10.0.0.2")};
  int reads = 0;
  bool hold = false;
  std::optional<async::Completer<std::optional<std::string>>> held;
  // Declared after the script's members, so these exist before the reader can use them.
  NetworkWakeWatch watch{{.executor = &executor, .readFingerprint = [this] { return read(); }}};
  std::vector<NetworkWakeEvent> heard;
  // Last member, so it is destroyed first and the callback is gone before `heard` and the watch
  // are.
  async::ListenerHandle listener;
};

// `changes` counts the events after the quiet first sample; `readings` must not be empty.
struct ChangeCase {
  const char* name;
  std::vector<Reading> readings;  // the first is the quiet sample of start()
  int changes;
};

// Events come from comparing with the last usable reading. In "gone and back", the empty text
// raises nothing but is remembered, so the return of "a" differs from it and is the one event. A
// failed or missing reading is not remembered, so "a", failure, "a" compares "a" with "a" and
// stays quiet.
TEST_F(WakeWatchTest, AChangeToAnotherNonEmptyFingerprintIsOneEvent) {
  const ChangeCase cases[] = {
      {"the same network", {net("a"), net("a"), net("a")}, 0},
      {"another network", {net("a"), net("b"), net("b")}, 1},
      {"gone and back to the same: one change when it comes back", {net("a"), net(""), net(""), net("a")}, 1},
      {"no network at start, then one", {net(""), net("a")}, 1},
      {"a failed or empty-handed read is no change", {net("a"), kFails, kNone, net("a")}, 0},
      {"a change across a failed read", {net("a"), kFails, net("b")}, 1},
      {"nothing read before: the first answer is no change", {kFails, net("a"), net("b")}, 1},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    readings.assign(c.readings.begin(), c.readings.end());
    // A new watch for each case, so no fingerprint is carried over from the case before.
    NetworkWakeWatch one{{.executor = &executor, .readFingerprint = [this] { return read(); }}};
    auto l = one.events().addScopedListener([&] { heard.push_back(*one.events().value()); });
    one.start();
    executor.runUntilIdle();
    EXPECT_TRUE(heard.empty()) << "the first sample is quiet";
    // One tick more than the readings left after start(): with three readings, 45 s gives three
    // ticks, and the last reading is seen once again, which must not raise a second event.
    executor.advance(NetworkWakeWatch::kPeriod * static_cast<int>(c.readings.size()));
    EXPECT_EQ(static_cast<int>(heard.size()), c.changes);
    for (const NetworkWakeEvent& e : heard) {
      EXPECT_EQ(e.reason, NetworkWakeReason::networkChanged);
      EXPECT_EQ(e.name(), "network_change");
    }
  }
}

// The limit is kPeriod + kSleepGap = 60 s and must be exceeded. Sleeping 45 s makes a gap of
// exactly 60 s, so only the new network is reported; 46 s makes 61 s, a wake. The time asleep is
// the gap less the 15 s period, which gives back 46 s.
TEST_F(WakeWatchTest, ATickMoreThan60sAfterTheLastMeansTheMachineSlept) {
  struct SleepCase {
    time::Duration slept;  // added to the 15 s period between two ticks
    const char* network;   // the network after it
    std::vector<NetworkWakeReason> heard;
    time::Duration asleep;
  };
  const SleepCase cases[] = {
      {45s, "eth0=10.1.1.1", {NetworkWakeReason::networkChanged}, 0s},  // a gap of exactly 60 s
      {46s, "eth0=10.2.2.2", {NetworkWakeReason::woke}, 46s},
      {30min, "eth0=10.3.3.3", {NetworkWakeReason::woke}, 30min},
      {2h, "eth0=10.3.3.3", {NetworkWakeReason::woke}, 2h},
  };
  watch.start();
  for (const SleepCase& c : cases) {
    SCOPED_TRACE(c.network);
    // An ordinary tick first, so the gap is measured from a fresh one; whatever it raises is
    // cleared before the case begins.
    executor.advance(15s);
    heard.clear();
    // Replaces the script, so the new network is first seen by the tick that follows the sleep.
    readings = {net(c.network)};
    sleep(c.slept);
    executor.advance(15s);
    EXPECT_EQ(reasons(), c.heard);
    if (!heard.empty()) {
      EXPECT_EQ(heard[0].asleep, c.asleep);
    }
    // One more tick would reveal a change event that was merely delayed; the fingerprint must have
    // been taken over silently.
    executor.advance(15s);
    EXPECT_EQ(heard.size(), c.heard.size()) << "a wake explains the changed network: no change after it";
    EXPECT_EQ(watch.fingerprint(), c.network);
  }
}

// Follows a single wake through all the watch exposes: the event, the stored fingerprint and the
// count. The network changes during the sleep, yet emitted() stays at 1.
TEST_F(WakeWatchTest, TwoTicks61sApartEmitAWakeOf46sAndNoChange) {
  watch.start();
  executor.advance(15s);
  readings = {net("eth0=192.168.7.7")};
  sleep(46s);
  executor.advance(15s);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].reason, NetworkWakeReason::woke);
  EXPECT_EQ(heard[0].asleep, 46s);
  executor.advance(15s);
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(watch.fingerprint(), "eth0=192.168.7.7");
  EXPECT_EQ(watch.emitted(), 1u);
}

TEST_F(WakeWatchTest, OneReadAtATimeAndStartOnce) {
  watch.start();
  watch.start();
  executor.runUntilIdle();
  EXPECT_EQ(reads, 1);
  // One read from start() and three from the ticks at 15, 30 and 45 s; a second timer from the
  // repeated start() would add more.
  executor.advance(45s);
  EXPECT_EQ(reads, 4) << "one read per tick, one timer";

  hold = true;
  executor.advance(15s);
  EXPECT_EQ(reads, 5);
  // Three ticks pass while read 5 is pending, and none of them starts another.
  executor.advance(45s);
  EXPECT_EQ(reads, 5) << "ticks while a read runs skip theirs";
  // Cleared first so that the next tick reads from the script again; the pending read is then
  // finished by hand.
  hold = false;
  held->complete(std::string("eth1=10.5.5.5"));
  executor.runUntilIdle();
  EXPECT_EQ(reasons(), std::vector<NetworkWakeReason>{NetworkWakeReason::networkChanged});
  executor.advance(15s);
  EXPECT_EQ(reads, 6);

  // A wake while a read runs is still reported.
  hold = true;
  // Starts a read that stays pending across the sleep. The next tick skips its read but must still
  // measure the gap of 10 min 15 s and report 10 min.
  executor.advance(15s);
  sleep(10min);
  executor.advance(15s);
  EXPECT_EQ(reasons().back(), NetworkWakeReason::woke);
  EXPECT_EQ(heard.back().asleep, 10min);
}

// The two events differ only in their sequence number; without it the second would equal the value
// already held. Publishing also works on a watch that was never started.
TEST_F(WakeWatchTest, EveryEventNotifiesEvenWhenItsFieldsRepeat) {
  watch.publish(NetworkWakeReason::woke, 90s);
  watch.publish(NetworkWakeReason::woke, 90s);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(watch.emitted(), 2u);
  EXPECT_FALSE(watch.started());
}

// What production starts: the watch reading the machine's interfaces through the toolkit.
TEST_F(WakeWatchTest, TheProcessWatchReadsTheMachinesFingerprint) {
  // No reader is given, so the default one reads the real interfaces, while the timer stays
  // virtual.
  NetworkWakeWatch real({.executor = &executor});
  real.start();
  executor.runUntilIdle();
  ASSERT_TRUE(real.fingerprint().has_value());
  EXPECT_EQ(real.fingerprint()->find("lo="), std::string::npos);
  executor.advance(15s);
  // The 15 s are virtual, so the two real reads follow closely and should find the same network.
  EXPECT_EQ(real.emitted(), 0u);
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

}  // namespace
}  // namespace korvel::app
