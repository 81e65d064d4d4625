/*
 * Tests timeout(), delay(), whenAll(), whenAny() and race() on virtual time, so that waits of
 * minutes take no real time and deadlines can be checked to the millisecond. Each test starts
 * futures or tasks, moves the fixture's clock with advance() or drains callbacks with
 * runUntilIdle(), then reads the outcome. The fixture's clock and its list of unhandled errors
 * also show what a combinator leaves behind: timers still pending, or late failures reported by
 * mistake.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/tests/virtual_loop_fixture.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/async/when.h"

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;
using testing::VirtualLoopTest;

using CombinatorTest = VirtualLoopTest;

// Work that records when it finishes, so a test can see it went on after a bounded wait.
Task<std::string> slowWork(Duration d, std::shared_ptr<bool> finished) {
  co_await delay(d);
  *finished = true;
  co_return "late result";
}

// Turns a timeout into an ordinary value made of the type name, a space and the message, so one
// string comparison checks both. Other exceptions are not caught here.
Task<std::string> boundedCaller(Task<std::string> work, Duration bound) {
  try {
    co_return co_await timeout(work, bound);
  } catch (const TimeoutException& e) {
    co_return std::string(e.typeName()) + " " + e.message();
  }
}

TEST_F(CombinatorTest, TimeoutFailsAfterTheBoundButTheWorkGoesOn) {
  auto finished = std::make_shared<bool>(false);
  Task<std::string> work = slowWork(180s, finished);
  Task<std::string> caller = boundedCaller(work, 2500ms);
  // One millisecond short of the bound. The next step reaches 2500 ms exactly, which must already
  // count as a timeout.
  executor.advance(2499ms);
  EXPECT_FALSE(caller.isReady());
  executor.advance(1ms);
  ASSERT_TRUE(caller.isReady());
  EXPECT_EQ(caller.future().value(), "TimeoutException timed out after 2500 ms");
  EXPECT_FALSE(*finished);

  // Brings the clock to 182.5 s, past the 180 s the work needs, to show that the timeout did not
  // cancel it.
  executor.advance(180s);
  EXPECT_TRUE(*finished);
  EXPECT_EQ(work.future().value(), "late result");
  EXPECT_EQ(clock.pendingWakes(), 0u);
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(CombinatorTest, TimeoutPassesResultsThatComeInTimeAndCancelsItsTimer) {
  struct Case {
    const char* name;
    bool fail;
  };
  for (const Case c : {Case{"value", false}, Case{"failure", true}}) {
    SCOPED_TRACE(c.name);
    Completer<int> work;
    Future<int> bounded = timeout(work.future(), 75s);
    executor.advance(10s);
    if (c.fail) {
      work.completeError(CancelledException());
    } else {
      work.complete(3);
    }
    // The bound still has 65 s to run here, so a wake left on the clock would be the timer that
    // timeout() should have cancelled.
    executor.runUntilIdle();
    EXPECT_EQ(clock.pendingWakes(), 0u);
    if (c.fail) {
      EXPECT_EQ(typeNameOf(bounded.error()), "CancelledException");
    } else {
      EXPECT_EQ(bounded.value(), 3);
    }
  }
}

TEST_F(CombinatorTest, LateFailureAfterATimeoutIsDroppedQuietly) {
  Completer<int> work;
  Future<int> bounded = timeout(work.future(), 1s);
  executor.advance(1s);
  EXPECT_EQ(typeNameOf(bounded.error()), "TimeoutException");
  // The bounded future already holds its timeout, so this failure has nowhere to go; it must not
  // surface as an unhandled error either.
  work.completeError(std::runtime_error("late"));
  executor.runUntilIdle();
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(CombinatorTest, DelayCompletesAtItsDeadline) {
  Future<void> d = delay(250ms);
  executor.advance(249ms);
  EXPECT_FALSE(d.isReady());
  executor.advance(1ms);
  EXPECT_TRUE(d.isReady());
}

TEST_F(CombinatorTest, WhenAllGathersInInputOrderAndFailsAtTheFirstFailure) {
  std::vector<Completer<int>> parts(3);
  std::vector<Future<int>> futures;
  for (auto& p : parts) futures.push_back(p.future());
  Future<std::vector<int>> all = whenAll(futures);
  // Completion order is 2, 0, 1, while the gathered values must follow the input order: 10, 20,
  // 30.
  parts[2].complete(30);
  parts[0].complete(10);
  executor.runUntilIdle();
  EXPECT_FALSE(all.isReady());
  parts[1].complete(20);
  executor.runUntilIdle();
  EXPECT_EQ(all.value(), (std::vector<int>{10, 20, 30}));

  Completer<void> a, b;
  Future<void> both = whenAll(std::vector<Future<void>>{a.future(), b.future()});
  // Here a is still pending, so the combined future has to fail without waiting for it.
  b.completeError(StateError("b failed"));
  executor.runUntilIdle();
  EXPECT_EQ(typeNameOf(both.error()), "StateError");
  a.completeError(std::runtime_error("after the decision"));
  executor.runUntilIdle();
  EXPECT_TRUE(unhandled.empty());

  // With no inputs there is nothing to wait for: the result is ready at once, since value() would
  // throw on a pending future.
  EXPECT_TRUE(whenAll(std::vector<Future<int>>{}).value().empty());
}

TEST_F(CombinatorTest, WhenAnyAndRaceTakeTheFirstCompletion) {
  struct Case {
    const char* name;
    std::size_t firstIndex;
    bool firstFails;
  };
  for (const Case c : {Case{"second wins", 1, false}, Case{"first fails first", 0, true}}) {
    SCOPED_TRACE(c.name);
    std::vector<Completer<std::string>> parts(2);
    std::vector<Future<std::string>> futures{parts[0].future(), parts[1].future()};
    Future<std::size_t> any = whenAny(futures);
    Future<std::string> first = race(futures);
    if (c.firstFails) {
      parts[c.firstIndex].completeError(TimeoutException(1s));
    } else {
      parts[c.firstIndex].complete("winner");
    }
    // Both parts are complete before the executor runs a callback. In the "second wins" case index
    // 1 must still win, so the order of completion decides and not the position in the list.
    parts[1 - c.firstIndex].complete("loser");
    executor.runUntilIdle();
    // A failure counts as a completion: whenAny() still yields the index as a value, while race()
    // passes the failure on.
    EXPECT_EQ(any.value(), c.firstIndex);
    if (c.firstFails) {
      EXPECT_EQ(typeNameOf(first.error()), "TimeoutException");
    } else {
      EXPECT_EQ(first.value(), "winner");
    }
  }
}

TEST_F(CombinatorTest, WhenAnyOfMixedTypesAndOfNothing) {
  Completer<int> number;
  // The number is never completed, so the delay, at argument position 1, decides the result.
  Future<std::size_t> any = whenAny(number.future(), delay(5s));
  executor.advance(5s);
  EXPECT_EQ(any.value(), 1u);
  // An empty list could never produce a winner, so both calls fail immediately instead of staying
  // pending.
  EXPECT_EQ(typeNameOf(whenAny(std::vector<Future<int>>{}).error()), "StateError");
  EXPECT_EQ(typeNameOf(race(std::vector<Future<int>>{}).error()), "StateError");
}

}  // namespace
}  // namespace korvel::toolkit::async
