#include "native/draxo/core/session/queue_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/session/session.h"

namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t MiB = 1048576;
constexpr std::uint64_t kFull = 8 * MiB;
// Bytes per 500 ms interval for a delivered rate of 1 MiB/s.
constexpr std::uint64_t kOneMiBPerSecond = MiB / 2;

// A guard on virtual time whose delay source plays back a script of readings (the last one
// repeats) and counts how often it was read. Sessions serve only as the guard's keys.
class QueueGuardTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::vector<DelayReading> script;
  int reads = 0;
  std::shared_ptr<QueueGuard> guard = NewQueueGuard(clock, [this] {
    ++reads;
    if (script.empty()) return DelayReading{};
    const DelayReading reading = script[std::min<std::size_t>(reads - 1, script.size() - 1)];
    return reading;
  });
  std::vector<std::shared_ptr<Session>> sessions;

  QueueGuardTest() {
    for (int i = 0; i < 10; ++i) {
      auto ends = runtime::makePipe(rt);
      sessions.push_back(std::make_shared<Session>(rt, ends.first, Options{}, runtime::CancelToken::background()));
    }
  }

  const Session& session(std::size_t i) const { return *sessions.at(i); }

  // One interval of `d` with `bytes` delivered in it, then the measuring step.
  bool interval(std::uint64_t bytes, time::Duration d = 500ms) {
    guard->Delivered(bytes);
    clock.advance(d);
    return guard->Engaged();
  }

  // Starts the interval and engages the guard at a delivered rate of 1 MiB/s.
  void engageAtOneMiB() {
    EXPECT_FALSE(guard->Engaged());
    EXPECT_TRUE(interval(kOneMiBPerSecond));
  }
};

TEST_F(QueueGuardTest, FirstStepStartsTheIntervalAndReadingsWaitForIt) {
  guard->Delivered(MiB);  // before the interval starts: not counted
  EXPECT_FALSE(guard->Engaged());
  EXPECT_EQ(reads, 0) << "the first step reads no delay";

  // 0.9 MiB within 500 ms engages, but no reading is taken before 250 ms have passed.
  guard->Delivered(943718);
  clock.advance(200ms);
  EXPECT_FALSE(guard->Engaged());
  clock.advance(300ms);
  EXPECT_TRUE(guard->Engaged());
  EXPECT_EQ(reads, 1);
  // The window follows the peak of the one sample: 0.3 s at 943718 bytes per 500 ms.
  EXPECT_EQ(guard->muxWindow(session(0), kFull, true), 566230u);
}

// The guard engages while the peak lies strictly between 0 and 2 MiB/s, holds through a
// climb up to just under 3 MiB/s, lets go at 3 MiB/s, and comes back only once the high
// peak has aged past its hold.
TEST_F(QueueGuardTest, EngagesAndReleasesByThePeakRate) {
  struct Step {
    std::uint64_t bytes;  // per 500 ms
    int times;
    bool on;  // after each of them
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"2 MiB/s is not slow", {{MiB, 3, false}}},
      {"just under 2 MiB/s", {{MiB - 1, 1, true}}},
      {"0.9 MiB per 500 ms", {{943718, 1, true}}},
      {"nothing delivered", {{0, 3, false}}},
      {"climb to 2.5 MiB/s stays on", {{786432, 1, true}, {1310720, 8, true}}},
      // From 1.5 MiB/s a sample of 7.5 MiB/s smooths to exactly 3 MiB/s.
      {"3 MiB/s releases", {{786432, 1, true}, {3932160, 1, false}}},
      {"just under 3 MiB/s holds", {{786432, 1, true}, {3932156, 1, true}}},
      // Released at a 3 MiB/s peak; the slow rate after it engages again only once that
      // peak is more than 10 s old (the 21st interval).
      {"peak hold", {{786432, 1, true}, {3932160, 1, false}, {kOneMiBPerSecond, 20, false}, {kOneMiBPerSecond, 1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time::VirtualClock localClock;
    int localReads = 0;
    auto localGuard = NewQueueGuard(localClock, [&localReads] {
      ++localReads;
      return DelayReading{};
    });
    EXPECT_FALSE(localGuard->Engaged());
    int onSteps = 0;
    int index = 0;
    for (const Step& step : c.steps) {
      for (int i = 0; i < step.times; ++i, ++index) {
        localGuard->Delivered(step.bytes);
        localClock.advance(500ms);
        EXPECT_EQ(localGuard->Engaged(), step.on) << "interval " << index;
        if (step.on) ++onSteps;
      }
    }
    EXPECT_EQ(localReads, onSteps) << "the delay is read in each step while engaged, never while off";
  }
}

// One session's share of the window while engaged at 1 MiB/s without a delay reading:
// 0.3 s x 1 MiB/s = 314572 bytes, split among the busy sessions, at least 32 KiB, and never
// more than the session's full window.
TEST_F(QueueGuardTest, SharesTheWindowAmongBusySessions) {
  struct Case {
    const char* name;
    std::size_t busy;
    std::uint64_t full;
    std::uint64_t expected;
  };
  const std::vector<Case> cases = {
      {"one busy session", 1, kFull, 314572},
      {"two busy sessions", 2, kFull, 157286},
      {"ten: the per-session floor", 10, kFull, 32768},
      {"capped by the full window", 1, 100000, 100000},
      {"full window below the floor", 10, 20000, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guard = NewQueueGuard(clock, {});
    engageAtOneMiB();
    std::uint64_t window = 0;
    for (std::size_t i = 0; i < c.busy; ++i) window = guard->muxWindow(session(i), c.full, true);
    EXPECT_EQ(window, c.expected);
  }
}

TEST_F(QueueGuardTest, BusySessionsLeaveTheShare) {
  // Off: every session gets its full window, busy or not.
  EXPECT_EQ(guard->muxWindow(session(0), kFull, true), kFull);
  EXPECT_TRUE(interval(kOneMiBPerSecond));
  EXPECT_EQ(guard->muxWindow(session(0), kFull, false), 314572u) << "engaged, an idle session gets the share too";
  EXPECT_EQ(guard->muxWindow(session(0), kFull, true), 314572u);
  EXPECT_EQ(guard->muxWindow(session(1), kFull, true), 157286u);
  EXPECT_EQ(guard->muxWindow(session(1), kFull, true), 157286u);

  // A session with no flows leaves at once.
  EXPECT_EQ(guard->muxWindow(session(0), kFull, false), 314572u);
  EXPECT_EQ(guard->muxWindow(session(1), kFull, true), 314572u);

  // A busy session counts for 2 s after it last asked, and not a moment longer.
  EXPECT_EQ(guard->muxWindow(session(0), kFull, true), 157286u);
  clock.advance(2s);
  EXPECT_EQ(guard->muxWindow(session(1), kFull, true), 157286u);
  clock.advance(1ms);
  EXPECT_EQ(guard->muxWindow(session(1), kFull, true), 314572u);

  // An ended session leaves at once.
  EXPECT_EQ(guard->muxWindow(session(2), kFull, true), 157286u);
  guard->forget(session(2));
  EXPECT_EQ(guard->muxWindow(session(1), kFull, true), 314572u);
}

// The queueing delay moves the factor by the two marks, within 0.5 to 1.5; the base round
// trip plus 50 ms times the peak sets the window. With a base of 950 ms and a peak of
// 1 MiB/s the window is 1 MiB times the factor.
TEST_F(QueueGuardTest, DelayReadingsScaleTheWindow) {
  auto reading = [](time::Duration q, time::Duration base = 950ms, bool valid = true) {
    return DelayReading{q, base, valid};
  };
  auto times = [](int n, DelayReading r) { return std::vector<DelayReading>(static_cast<std::size_t>(n), r); };
  struct Case {
    const char* name;
    std::vector<DelayReading> readings;  // one per interval
    std::uint64_t window;
  };
  const std::vector<Case> cases = {
      {"exactly 80 ms keeps the factor", {reading(80ms)}, MiB},
      {"exactly 40 ms keeps the factor", {reading(40ms)}, MiB},
      {"above 80 ms shrinks", {reading(81ms)}, 838860},
      {"below 40 ms grows", {reading(39ms)}, 1310720},
      {"ten above 80 ms reach the least factor", times(10, reading(200ms)), MiB / 2},
      {"ten below 40 ms reach the largest factor", times(10, reading(0ms)), MiB * 3 / 2},
      {"shrink then grow", {reading(100ms), reading(100ms), reading(10ms)}, 838860},
      {"an invalid reading keeps the factor but gives the base", {reading(200ms, 950ms, false)}, MiB},
      {"no base: 250 ms assumed", {reading(60ms, 0ms)}, 314572},
      {"a negative base: 250 ms assumed", {reading(60ms, -5ms)}, 314572},
      {"the total window's floor", times(10, reading(200ms, 250ms)), 262144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guard = NewQueueGuard(clock, {});
    std::size_t served = 0;
    guard->SetDelaySource([&c, &served] { return c.readings[std::min(served++, c.readings.size() - 1)]; });
    EXPECT_FALSE(guard->Engaged());
    for (std::size_t i = 0; i < c.readings.size(); ++i) EXPECT_TRUE(interval(kOneMiBPerSecond));
    EXPECT_EQ(served, c.readings.size());
    EXPECT_EQ(guard->muxWindow(session(0), kFull, true), c.window);
  }
}

// The factor outlives a release: once engaged again, the window starts from where it was.
TEST_F(QueueGuardTest, FactorIsKeptWhileReleased) {
  script = {DelayReading{200ms, 950ms, true}};
  engageAtOneMiB();
  EXPECT_EQ(guard->muxWindow(session(0), kFull, true), 838860u);
  // From 1 MiB/s a sample of 9 MiB/s smooths to 3 MiB/s: released, no reading.
  EXPECT_FALSE(interval(9 * MiB / 2));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(guard->muxWindow(session(0), kFull, true), kFull);
  // Slow again; after the peak's hold the guard engages with a second reading.
  script.push_back(DelayReading{60ms, 950ms, true});
  bool engaged = false;
  for (int i = 0; i < 30 && !engaged; ++i) engaged = interval(kOneMiBPerSecond);
  ASSERT_TRUE(engaged);
  EXPECT_EQ(reads, 2);
  const std::uint64_t window = guard->muxWindow(session(0), kFull, true);
  EXPECT_GT(window, 838000u) << "0.8 of a peak a little above 1 MiB/s";
  EXPECT_LT(window, 850000u);
}

}  // namespace
}  // namespace korvel::core::draxo
