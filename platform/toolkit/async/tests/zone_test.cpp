/*
 * Checks that zone values follow the flow of work rather than the call stack. Zone::run() makes a
 * set of values current for its body, and whatever is started there keeps seeing them later:
 * posts, timers, future callbacks and coroutines. The tests leave the zone before driving the
 * loop, then compare what attemptHere() returned at each step; "none" stands for a zone without
 * the key.
 */
#include "platform/toolkit/async/zone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/tests/virtual_loop_fixture.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;
using testing::VirtualLoopTest;

inline const ZoneKey<std::string> kAttempt{"attempt"};
inline const ZoneKey<int> kHold{"hold"};

std::string attemptHere() {
  const std::string* a = Zone::current().get(kAttempt);
  return a != nullptr ? *a : "none";
}

using ZoneTest = VirtualLoopTest;

TEST(ZoneValuesTest, ForksSeeTheirParentAndShadowIt) {
  EXPECT_TRUE(Zone::current().isRoot());
  EXPECT_EQ(attemptHere(), "none");
  Zone::run(ZoneValues().set(kAttempt, "outer").set(kHold, 7), [] {
    EXPECT_EQ(attemptHere(), "outer");
    const Zone outer = Zone::current();
    Zone::run(ZoneValues().set(kAttempt, "inner"), [&] {
      EXPECT_EQ(attemptHere(), "inner");
      // The inner zone sets one key, so the lookup of the other falls through to the parent and
      // finds 7.
      EXPECT_EQ(*Zone::current().get(kHold), 7);
      EXPECT_TRUE(Zone::current().isInside(outer));
      EXPECT_FALSE(outer.isInside(Zone::current()));
    });
    EXPECT_EQ(attemptHere(), "outer");
  });
  EXPECT_EQ(attemptHere(), "none");
}

TEST(ZoneValuesTest, PreviousZoneIsBackWhenTheBodyThrows) {
  EXPECT_THROW(Zone::run(ZoneValues().set(kAttempt, "x"), []() -> int { throw std::runtime_error("e"); }),
               std::runtime_error);
  EXPECT_EQ(attemptHere(), "none");
  // run() passes on the body's result, here 3 + 1.
  EXPECT_EQ(Zone::run(ZoneValues().set(kHold, 3), [] { return *Zone::current().get(kHold) + 1; }), 4);
}

TEST_F(ZoneTest, PostsTimersWatchesAndContinuationsRunInTheZoneTheyWereStartedIn) {
  std::vector<std::string> seen;
  Completer<void> done;
  // Lives outside the zone body because the timer must survive until the loop is driven, and its
  // callback cancels it by reference.
  Timer periodic;
  Zone::run(ZoneValues().set(kAttempt, "a1"), [&] {
    executor.post([&] { seen.push_back("post:" + attemptHere()); });
    executor.postAfter(1s, [&] { seen.push_back("delayed:" + attemptHere()); });
    periodic = Timer::periodic(executor, 2s, [&] {
      seen.push_back("tick:" + attemptHere());
      // Without this the 5s advance would also reach the tick at 4s and add a second entry.
      periodic.cancel();
    });
    done.future().onComplete([&](const Future<void>&) { seen.push_back("then:" + attemptHere()); });
  });
  // Completed outside the zone: the callback still runs in the zone it was attached in.
  executor.postAfter(3s, [&] { done.complete(); });
  executor.advance(5s);
  EXPECT_EQ(seen, (std::vector<std::string>{"post:a1", "delayed:a1", "tick:a1", "then:a1"}));
}

Task<std::string> zoneAcrossAwaits(Future<void> gate, std::shared_ptr<std::vector<std::string>> seen) {
  seen->push_back("before:" + attemptHere());
  co_await delay(1s);
  seen->push_back("after delay:" + attemptHere());
  co_await gate;  // completed from another zone
  seen->push_back("after gate:" + attemptHere());
  co_return attemptHere();
}

Task<std::string> childOf(Future<void> gate, std::shared_ptr<std::vector<std::string>> seen) {
  // A child task started inside: same zone throughout.
  co_return co_await zoneAcrossAwaits(gate, seen);
}

TEST_F(ZoneTest, TaskKeepsItsZoneAcrossAwaitsAndChildTasks) {
  Completer<void> gate;
  auto seen = std::make_shared<std::vector<std::string>>();
  auto other = std::make_shared<std::vector<std::string>>();
  // The child starts eagerly inside run(), which gives "before:a2". The zone is left at the first
  // suspension, so the later entries show that it is restored on each resumption.
  Task<std::string> inZone =
      Zone::run(ZoneValues().set(kAttempt, "a2"), [&] { return childOf(gate.future(), seen); });
  // The same coroutine started in the root zone serves as a control: its result must stay "none"
  // though both wait on one gate.
  Task<std::string> outside = zoneAcrossAwaits(gate.future(), other);
  // Takes both tasks past their 1s delay, so each is waiting on the gate when it completes.
  executor.advance(1s);
  // Completed from a third zone, whose value must not show up in either task.
  Zone::run(ZoneValues().set(kAttempt, "completer"), [&] { gate.complete(); });
  executor.runUntilIdle();
  EXPECT_EQ(*seen, (std::vector<std::string>{"before:a2", "after delay:a2", "after gate:a2"}));
  EXPECT_EQ(inZone.future().value(), "a2");
  EXPECT_EQ(outside.future().value(), "none");
  // Resumed tasks must not leave their zone behind on the thread that drove them.
  EXPECT_EQ(attemptHere(), "none");
}

}  // namespace
}  // namespace korvel::toolkit::async
