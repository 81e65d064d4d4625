/*
 * Checks task groups: which error a join answers, when one failure stops the other tasks, how a
 * parent token reaches them, and how a thread outside the runtime joins. In the fixture tests
 * sleeps stand for work, so the delays on the virtual clock fix the order in which tasks end. The
 * last test needs a runtime with its own threads, since a blocking join holds up the calling
 * thread while the tasks run elsewhere.
 */
#include "lib/runtime/task_group.h"

#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvel::runtime {
namespace {

using std::chrono::seconds;

// Ends with `err` once the delay has passed, or earlier with the error of the sleep when the token
// ends first. An empty Error stands for success.
asio::awaitable<Error> failAfter(Runtime& rt, time::Duration delay, Error err, CancelToken token) {
  if (Error stopped = co_await sleepFor(rt, delay, token)) co_return stopped;
  co_return err;
}

// Takes no token, so cancelling the group would not cut its sleep short.
asio::awaitable<Error> throwAfter(Runtime& rt, time::Duration delay) {
  co_await sleepFor(rt, delay);
  throw std::runtime_error("bad frame");
}

class TaskGroupTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  Runtime rt{clock};
};

TEST_F(TaskGroupTest, FirstErrorCancelsTheRestWhenAskedAndJoinAnswersIt) {
  TaskGroup group(rt, CancelToken(), {.cancelOnError = true});
  group.spawn(failAfter(rt, seconds(60), Error(), group.token()));
  group.spawn(failAfter(rt, seconds(2), Error::make(ErrorKind::reset).wrap("carrier 1"), group.token()));
  group.spawn(failAfter(rt, seconds(5), Error::make(ErrorKind::refused), group.token()));
  auto joined = testing::start(rt, group.join());
  clock.advance(seconds(1));
  EXPECT_FALSE(joined.ready());
  EXPECT_EQ(group.running(), 3u);
  clock.advance(seconds(1));
  ASSERT_TRUE(joined.ready());
  // The failure at 2 s cancels the sleeps of 60 s and 5 s. Their cancellation errors come later
  // and do not replace it, and the refused error is never reached.
  EXPECT_EQ(joined.value()->message(), "carrier 1: connection reset by peer");
  EXPECT_EQ(group.token().cause().message(), "carrier 1: connection reset by peer");
  EXPECT_EQ(group.running(), 0u);
  // The cancelled sleeps also took their timers off the clock.
  EXPECT_EQ(clock.pendingWakes(), 0u);
}

TEST_F(TaskGroupTest, WithoutCancelOnErrorEveryTaskRunsToItsEnd) {
  TaskGroup group(rt, CancelToken());
  group.spawn(throwAfter(rt, seconds(1)));
  group.spawn(failAfter(rt, seconds(3), Error(), group.token()));
  auto joined = testing::start(rt, group.join());
  clock.advance(seconds(2));
  EXPECT_FALSE(joined.ready());
  EXPECT_FALSE(group.token().isDone());
  clock.advance(seconds(1));
  ASSERT_TRUE(joined.ready());
  // The exception thrown at 1 s became an Error, but the join held it back until the other task
  // ended at 3 s.
  EXPECT_EQ(joined.value()->message(), "task threw: bad frame");
}

TEST_F(TaskGroupTest, ParentEndStopsTasksAndJoinOfEmptyGroupIsImmediate) {
  auto [parent, cancel] = CancelToken().withCancel();
  TaskGroup group(rt, parent);
  auto idle = testing::start(rt, group.join());
  clock.runUntilIdle();
  ASSERT_TRUE(idle.ready());
  EXPECT_TRUE(idle.value()->ok());

  group.spawn(failAfter(rt, seconds(100), Error(), group.token()));
  auto joined = testing::start(rt, group.join());
  // This token limits one join, not the group: when it runs out the task keeps running and the
  // other join keeps waiting.
  auto [patience, givesUp] = CancelToken().withTimeout(rt, seconds(1));
  auto impatient = testing::start(rt, group.join(patience));
  clock.advance(seconds(1));
  ASSERT_TRUE(impatient.ready());
  EXPECT_EQ(impatient.value()->kind(), ErrorKind::deadlineExceeded);
  EXPECT_EQ(group.running(), 1u);
  EXPECT_FALSE(joined.ready());
  givesUp();
  cancel();
  clock.runUntilIdle();
  ASSERT_TRUE(joined.ready());
  EXPECT_EQ(joined.value()->kind(), ErrorKind::cancelled);
}

// Spawns its child before its own sleep, so the group never runs empty while the chain grows.
// Depth 20 makes 21 tasks, from 20 down to 0. The group is passed by value, and its copies refer
// to the same set of tasks.
asio::awaitable<Error> spawnMore(TaskGroup group, Runtime& rt, int depth) {
  if (depth > 0) group.spawn(spawnMore(group, rt, depth - 1));
  co_return co_await sleepFor(rt, std::chrono::milliseconds(1));
}

asio::awaitable<bool> joinBlockingIsRefused(TaskGroup group) {
  try {
    group.joinBlocking();
  } catch (const std::logic_error&) {
    co_return true;
  }
  co_return false;
}

TEST(TaskGroupThreads, JoinBlockingFromAForeignThreadWaitsForTasksSpawnedByTasks) {
  Runtime rt(time::SystemClock::instance(), {.threads = 2});
  TaskGroup group(rt, CancelToken());
  group.spawn(spawnMore(group, rt, 20));
  EXPECT_TRUE(group.joinBlocking().ok());
  EXPECT_EQ(group.running(), 0u);

  // On a pool thread a blocking join would stall the pool: refused.
  EXPECT_TRUE(runBlocking(rt, joinBlockingIsRefused(group)));
}

}  // namespace
}  // namespace korvel::runtime
