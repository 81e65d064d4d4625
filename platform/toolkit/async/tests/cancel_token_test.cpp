/*
 * Checks on a virtual-time executor that cancelling runs callbacks once and completes the future,
 * and that a token dropped uncancelled leaves its future pending.
 */
#include "platform/toolkit/async/cancel_token.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/toolkit/async/tests/virtual_loop_fixture.h"

namespace korvel::toolkit::async {
namespace {

using testing::VirtualLoopTest;

using CancelTokenTest = VirtualLoopTest;

TEST_F(CancelTokenTest, CancelRunsCallbacksOnceInOrderAndCompletesTheFuture) {
  CancelToken token;
  std::vector<int> calls;
  token.onCancel([&] { calls.push_back(1); });
  const auto removed = token.onCancel([&] { calls.push_back(2); });
  token.onCancel([&] { calls.push_back(3); });
  EXPECT_TRUE(token.removeOnCancel(removed));
  Future<void> cancelled = token.whenCancelled();

  // Copies share one state, so cancelling through the copy shows on the original, and the second
  // cancel neither reruns callbacks nor replaces the reason.
  CancelToken copy = token;
  copy.cancel("user pressed stop");
  token.cancel("again");
  // Checked before the executor runs: callbacks fire inside cancel() itself, and 2 is absent
  // because it was removed.
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_TRUE(token.isCancelled());
  EXPECT_EQ(token.reason(), "user pressed stop");
  EXPECT_THROW(token.throwIfCancelled(), CancelledException);
  executor.runUntilIdle();
  EXPECT_TRUE(cancelled.isReady());

  token.onCancel([&] { calls.push_back(4); });  // after cancel: at once
  EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
  EXPECT_TRUE(token.whenCancelled().isReady());
}

TEST_F(CancelTokenTest, DroppedTokenLeavesItsFuturePendingNotBroken) {
  Future<void> cancelled;
  {
    CancelToken token;
    cancelled = token.whenCancelled();
    // Fails the test on completion of any kind, a broken promise included.
    cancelled.onComplete([](const Future<void>&) { FAIL() << "never cancelled"; });
    EXPECT_NO_THROW(token.throwIfCancelled());
  }
  // Drains the loop so a completion queued by the token's destruction would show.
  executor.runUntilIdle();
  EXPECT_FALSE(cancelled.isReady());
  cancelled = Future<void>();  // the state and its callback go together: no leak (ASan)
}

}  // namespace
}  // namespace korvel::toolkit::async
