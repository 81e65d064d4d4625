/*
 * Runs waits on worker threads while the test thread moves the virtual clock. Each test parks its
 * workers first, then advances the clock or notifies, and collects the results through futures.
 */
#include "platform/win/sim/sim_waits.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {
namespace {

using namespace std::chrono_literals;

// Each worker records the virtual instants it woke at.
std::vector<time::Duration> pollEvery(SimWaits& waits, time::VirtualClock& clock, time::Duration every, int times) {
  // Declared first, so it ends last: the worker counts as settled on return, without the clock
  // waiting out its grace.
  SimWaits::WaitScope scope(waits);
  const auto start = clock.now();
  std::vector<time::Duration> seen;
  for (int i = 0; i < times; ++i) {
    waits.sleepFor(every);
    seen.push_back(clock.now() - start);
  }
  return seen;
}

TEST(SimWaitsTest, TwoWorkersEachWakeAtTheirOwnInstantsWhileTheClockLeapsAhead) {
  time::VirtualClock clock;
  SimHost host(clock);
  auto& waits = host.facet<SimWaits>();
  auto fast = std::async(std::launch::async, pollEvery, std::ref(waits), std::ref(clock), 250ms, 6);
  auto slow = std::async(std::launch::async, pollEvery, std::ref(waits), std::ref(clock), 1s, 2);
  // Both workers must have read their start time and parked before the leap, or their instants
  // would be measured from a later start.
  ASSERT_TRUE(waits.awaitParked(2));
  clock.advance(10s);
  // Six polls of 250 ms end at 1500 ms; at 1 s both workers wake at the same instant.
  EXPECT_EQ(fast.get(), (std::vector<time::Duration>{250ms, 500ms, 750ms, 1s, 1250ms, 1500ms}));
  EXPECT_EQ(slow.get(), (std::vector<time::Duration>{1s, 2s}));
}

TEST(SimWaitsTest, AWaitEndsWhenItsConditionIsNotifiedOrAtItsDeadline) {
  time::VirtualClock clock;
  SimHost host(clock);
  auto& waits = host.facet<SimWaits>();
  std::atomic<bool> flag{false};
  auto notified = std::async(std::launch::async, [&] {
    SimWaits::WaitScope scope(waits);
    return waits.waitUntil([&] { return flag.load(); }, clock.now() + 5s);
  });
  ASSERT_TRUE(waits.awaitParked(1));
  // Set before notifying, so the renewed look finds it true. The clock has not moved, so the
  // deadline cannot have ended this wait.
  flag = true;
  waits.notifyAll();
  EXPECT_TRUE(notified.get());

  auto timedOut = std::async(std::launch::async, [&] {
    SimWaits::WaitScope scope(waits);
    return waits.waitUntil([] { return false; }, clock.now() + 5s);
  });
  ASSERT_TRUE(waits.awaitParked(1));
  clock.advance(5s);
  EXPECT_FALSE(timedOut.get());
}

}  // namespace
}  // namespace korvel::platform::win::sim
