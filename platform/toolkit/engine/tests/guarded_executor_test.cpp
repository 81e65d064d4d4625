#include "platform/toolkit/engine/guarded_executor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::toolkit::engine {
namespace {

using namespace std::chrono_literals;

class GuardedExecutorTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  async::VirtualExecutor ui{clock};
  GuardedExecutor guard{ui};
};

TEST_F(GuardedExecutorTest, WorkRunsWithTheGuardAsCurrentExecutor) {
  async::Executor* seen = nullptr;
  guard.post([&] { seen = async::Executor::current(); });
  ui.runUntilIdle();
  EXPECT_EQ(seen, &guard);

  seen = nullptr;
  guard.postAfter(1s, [&] { seen = async::Executor::current(); });
  ui.advance(1s);
  EXPECT_EQ(seen, &guard);
  EXPECT_EQ(guard.pendingTimers(), 0u);
}

TEST_F(GuardedExecutorTest, CloseDropsQueuedPostsAndCancelsTimers) {
  int runs = 0;
  guard.post([&] { ++runs; });
  guard.postAfter(1s, [&] { ++runs; });
  guard.postAfter(10s, [&] { ++runs; });
  guard.close();

  EXPECT_EQ(ui.pendingTimers(), 0u) << "the wrapped executor keeps no timer of the guard";
  ui.advance(20s);
  EXPECT_EQ(runs, 0);
}

TEST_F(GuardedExecutorTest, RefusesEverythingAfterClose) {
  guard.close();
  int runs = 0;
  guard.post([&] { ++runs; });
  EXPECT_EQ(guard.postAfter(1s, [&] { ++runs; }), 0u);
  EXPECT_FALSE(guard.runNow([&] { ++runs; }));
  ui.advance(5s);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(ui.pendingTimers(), 0u);
}

TEST_F(GuardedExecutorTest, WorkQueuedFromInsideItselfStopsAtClose) {
  // Work that re-schedules itself (a periodic poll) stops at the close, also when the
  // close happens while such work is queued on the wrapped executor.
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    guard.post(again);
  };
  guard.post(again);
  ui.post([&] { guard.close(); });
  ui.runUntilIdle();
  const int atClose = runs;
  ui.advance(1s);
  EXPECT_EQ(runs, atClose);
  EXPECT_LE(runs, 2);
}

TEST_F(GuardedExecutorTest, CancelWithdrawsOneTimer) {
  int runs = 0;
  const auto first = guard.postAfter(1s, [&] { runs += 1; });
  guard.postAfter(2s, [&] { runs += 10; });
  EXPECT_TRUE(guard.cancel(first));
  EXPECT_FALSE(guard.cancel(first));
  ui.advance(3s);
  EXPECT_EQ(runs, 10);
}

TEST_F(GuardedExecutorTest, PostsFromAWorkerAfterCloseAreDropped) {
  guard.close();
  int runs = 0;
  std::thread worker([&] { guard.post([&] { ++runs; }); });
  worker.join();
  ui.pumpIo(10ms);
  ui.runUntilIdle();
  EXPECT_EQ(runs, 0);
}

TEST_F(GuardedExecutorTest, CloseUnwatchesDescriptors) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int calls = 0;
  guard.watchFd(fds[0], async::FdEvents::readable, [&](async::FdEvents) {
    char byte;
    if (::read(fds[0], &byte, 1) == 1) ++calls;
  });
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  ui.pumpUntil([&] { return calls == 1; }, 2s);
  ASSERT_EQ(calls, 1);
  guard.close();
  EXPECT_EQ(guard.activeWatches(), 0u);
  ASSERT_EQ(::write(fds[1], "y", 1), 1);
  ui.pumpIo(10ms);
  EXPECT_EQ(calls, 1);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace korvel::toolkit::engine
