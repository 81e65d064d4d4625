#include "lib/runtime/cancel_token.h"

#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace korvel::runtime {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class CancelTokenTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  Runtime rt{clock};
};

TEST_F(CancelTokenTest, CancelEndsTheTokenAndItsChildrenButNotItsParent) {
  auto [parent, cancelParent] = CancelToken().withCancel();
  auto [child, cancelChild] = parent.withCancel();
  auto [grandchild, cancelGrandchild] = child.withCancel();

  cancelChild(Error::make(ErrorKind::closed, "session closed"));

  EXPECT_FALSE(parent.isDone());
  EXPECT_TRUE(parent.err().ok());
  for (const CancelToken& t : {child, grandchild}) {
    EXPECT_TRUE(t.isDone());
    EXPECT_EQ(t.err().kind(), ErrorKind::cancelled);
    EXPECT_EQ(t.cause().message(), "session closed");
  }
  cancelChild();  // again: no change
  EXPECT_EQ(child.cause().message(), "session closed");

  // A child made from an ended token is born ended, with its parent's reason.
  auto [late, cancelLate] = grandchild.withCancel();
  EXPECT_TRUE(late.isDone());
  EXPECT_EQ(late.cause().message(), "session closed");
  cancelParent();
  cancelGrandchild();
  cancelLate();
}

TEST_F(CancelTokenTest, DeadlineIsTheEarlierOfOwnAndParentsAndEndsOnVirtualTime) {
  const time::MonoTime start = clock.now();
  auto [outer, cancelOuter] = CancelToken().withTimeout(rt, seconds(10));
  auto [longer, cancelLonger] = outer.withTimeout(rt, seconds(30));
  auto [shorter, cancelShorter] = outer.withTimeout(rt, seconds(4));

  EXPECT_EQ(longer.deadline(), start + seconds(10));
  EXPECT_EQ(shorter.deadline(), start + seconds(4));

  clock.advance(seconds(4) - milliseconds(1));
  EXPECT_FALSE(shorter.isDone());
  clock.advance(milliseconds(1));
  EXPECT_TRUE(shorter.isDone());
  EXPECT_EQ(shorter.err().kind(), ErrorKind::deadlineExceeded);
  EXPECT_TRUE(shorter.err().isTimeout());
  EXPECT_FALSE(outer.isDone());

  clock.advance(seconds(6));
  EXPECT_TRUE(outer.isDone());
  EXPECT_TRUE(longer.isDone());
  EXPECT_EQ(longer.err().kind(), ErrorKind::deadlineExceeded);

  auto [past, cancelPast] = CancelToken().withDeadline(rt, clock.now() - seconds(1));
  EXPECT_TRUE(past.isDone());
  EXPECT_EQ(past.err().kind(), ErrorKind::deadlineExceeded);
  cancelOuter();
  cancelLonger();
  cancelShorter();
  cancelPast();
}

TEST_F(CancelTokenTest, CancelledTokenDropsItsDeadlineWakeUp) {
  auto [token, cancel] = CancelToken().withTimeout(rt, seconds(5));
  EXPECT_EQ(clock.pendingWakes(), 1u);
  cancel();
  EXPECT_EQ(clock.pendingWakes(), 0u);
  EXPECT_EQ(token.err().kind(), ErrorKind::cancelled);
}

TEST_F(CancelTokenTest, EndCallbacksRunOnceAndReleaseTellsWhetherItStoppedThem) {
  auto [token, cancel] = CancelToken().withCancel();
  int first = 0;
  int second = 0;
  auto kept = token.onDone([&] { ++first; });
  auto dropped = token.onDone([&] { ++second; });
  EXPECT_TRUE(dropped.release());
  EXPECT_FALSE(dropped.release());
  cancel();
  cancel();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(kept.release());  // it already ran

  int late = 0;
  auto afterEnd = token.onDone([&] { ++late; });  // runs at once
  EXPECT_EQ(late, 1);
  EXPECT_FALSE(afterEnd.release());
}

TEST_F(CancelTokenTest, WithoutCancelKeepsValuesAndOwnDeadlineButIgnoresParent) {
  static const ContextKey<std::string> kTunnel("tunnel");
  static const ContextKey<int> kSlot("slot");
  auto [parent, cancelParent] = CancelToken().withValue(kTunnel, std::string("t1")).withTimeout(rt, seconds(1));
  const CancelToken slotted = parent.withValue(kSlot, 3);
  auto [detached, cancelDetached] = slotted.withoutCancel();
  auto [bounded, cancelBounded] = detached.withTimeout(rt, seconds(5));

  EXPECT_FALSE(detached.deadline().has_value());
  ASSERT_NE(bounded.value(kTunnel), nullptr);
  EXPECT_EQ(*bounded.value(kTunnel), "t1");
  EXPECT_EQ(*bounded.value(kSlot), 3);
  EXPECT_EQ(parent.value(kSlot), nullptr);  // values flow down only
  EXPECT_TRUE(slotted.sameToken(parent));

  cancelParent();
  EXPECT_TRUE(slotted.isDone());
  EXPECT_FALSE(detached.isDone());
  EXPECT_FALSE(bounded.isDone());
  clock.advance(seconds(5));
  EXPECT_TRUE(bounded.isDone());
  EXPECT_FALSE(detached.isDone());
  cancelDetached();
  EXPECT_TRUE(detached.isDone());
  cancelBounded();
}

TEST_F(CancelTokenTest, DoneResumesAWaitingCoroutineWithTheReason) {
  auto [token, cancel] = CancelToken().withTimeout(rt, seconds(2));
  auto ended = testing::start(rt, token.done());
  clock.runUntilIdle();
  EXPECT_FALSE(ended.ready());
  clock.advance(seconds(2));
  ASSERT_TRUE(ended.ready());
  EXPECT_EQ(ended.value()->kind(), ErrorKind::deadlineExceeded);
  cancel();
}

TEST(CancelTokenThreads, CancelFromOtherThreadsWakesEveryWaiterOnce) {
  // Many coroutines on a real pool wait on one token; several threads race to cancel it.
  Runtime rt(time::SystemClock::instance(), {.threads = 4});
  auto [token, cancel] = CancelToken().withCancel();
  std::atomic<int> callbacks{0};
  std::vector<CallbackRegistration> registrations;
  for (int i = 0; i < 50; ++i) registrations.push_back(token.onDone([&] { ++callbacks; }));
  std::vector<testing::Outcome<Error>> waiters;
  for (int i = 0; i < 200; ++i) waiters.push_back(testing::start(rt, token.done()));

  std::vector<std::thread> cancellers;
  for (int i = 0; i < 4; ++i) cancellers.emplace_back([cancel = cancel, i] { cancel(Error::make(ErrorKind::other, std::to_string(i))); });
  for (auto& t : cancellers) t.join();

  for (auto& w : waiters) {
    auto err = w.wait();
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->kind(), ErrorKind::cancelled);
  }
  EXPECT_EQ(callbacks.load(), 50);
  EXPECT_EQ(token.waitBlocking().kind(), ErrorKind::cancelled);
}

}  // namespace
}  // namespace korvel::runtime
