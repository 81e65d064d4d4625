/*
 * Pins down the contract between Completer and Future: one result, set once, shared by all waiters
 * and delivered through the executor. Completing a future makes it ready at once, but its
 * callbacks wait until the fixture's executor runs. The later tests cover what happens when a side
 * is dropped: a lost completer fails its future, and a failure nobody observed lands in the
 * fixture's unhandled list.
 */
#include "platform/toolkit/async/future.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolkit/async/tests/virtual_loop_fixture.h"

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;
using testing::VirtualLoopTest;

using FutureTest = VirtualLoopTest;

TEST_F(FutureTest, CallbacksRunOnTheExecutorNeverInsideComplete) {
  Completer<int> done;
  std::vector<int> seen;
  done.future().onComplete([&](const Future<int>& f) { seen.push_back(f.value()); });
  done.complete(7);
  EXPECT_TRUE(seen.empty());
  // The state changes inside complete() even though the callback has not run yet.
  EXPECT_TRUE(done.future().isReady());
  executor.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{7}));

  // Attached after completion: still posted, not run inline.
  done.future().onComplete([&](const Future<int>& f) { seen.push_back(f.value() + 1); });
  EXPECT_EQ(seen.size(), 1u);
  executor.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{7, 8}));
}

TEST_F(FutureTest, SeveralWaitersShareOneResultInAttachOrder) {
  Completer<std::string> done;
  Future<std::string> shared = done.future();
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    // The index is captured by value because the callbacks run after the loop variable is gone.
    shared.onComplete([&seen, i](const Future<std::string>& f) { seen.push_back(std::to_string(i) + f.value()); });
  }
  done.complete("x");
  executor.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"0x", "1x", "2x"}));
}

TEST_F(FutureTest, CompletingTwiceIsAStateErrorAndTryCompleteSaysFalse) {
  Completer<int> done;
  done.complete(1);
  EXPECT_THROW(done.complete(2), StateError);
  EXPECT_THROW(done.completeError(std::runtime_error("late")), StateError);
  // The try variants report the refusal through their result, and the first value, 1, stays in
  // place.
  EXPECT_FALSE(done.tryComplete(3));
  EXPECT_FALSE(done.tryCompleteError(std::make_exception_ptr(std::runtime_error("late"))));
  EXPECT_EQ(done.future().value(), 1);

  Completer<void> voidDone;
  voidDone.complete();
  EXPECT_THROW(voidDone.complete(), StateError);
}

TEST_F(FutureTest, ValueRethrowsTheFailureAndRefusesWhilePending) {
  Completer<int> done;
  // A pending future refuses to give a value rather than block for it.
  EXPECT_THROW(done.future().value(), StateError);
  done.completeError(TimeoutException(2500ms));
  EXPECT_TRUE(done.future().hasError());
  EXPECT_THROW(done.future().value(), TimeoutException);
  EXPECT_EQ(typeNameOf(done.future().error()), "TimeoutException");
  // A default-constructed future belongs to no completer, so even asking whether it is ready is an
  // error.
  EXPECT_THROW(Future<int>().isReady(), StateError);
}

TEST_F(FutureTest, ThenMapsValuesAndCarriesFailuresWithTheirType) {
  Completer<int> ok;
  Completer<int> bad;
  Future<std::string> mapped = ok.future().then([](int v) { return std::to_string(v * 2); });
  Future<std::string> failed = bad.future().then([](int v) { return std::to_string(v); });
  // The callable returns nothing, which makes this a Future<void>; the exception it throws becomes
  // that future's failure.
  Future<void> thrown = ok.future().then([](int) { throw CancelledException("stop"); });
  ok.complete(21);
  bad.completeError(StateError("bad"));
  executor.runUntilIdle();
  EXPECT_EQ(mapped.value(), "42");
  EXPECT_EQ(typeNameOf(failed.error()), "StateError");
  EXPECT_EQ(typeNameOf(thrown.error()), "CancelledException");
}

TEST_F(FutureTest, CompleteFromAnotherThreadRunsCallbacksOnTheExecutor) {
  Completer<int> done;
  std::optional<std::thread::id> ranOn;
  done.future().onComplete([&](const Future<int>&) { ranOn = std::this_thread::get_id(); });
  // The worker holds its own copy of the completer, which refers to the same result as the one
  // here.
  std::thread worker([done] { done.complete(5); });
  // The callback runs on the thread that pumps, so ranOn is written and read on one thread and
  // needs no lock. Had complete() run it inline, the id would be the worker's.
  EXPECT_TRUE(executor.pumpUntil([&] { return ranOn.has_value(); }, 10s));
  worker.join();
  EXPECT_EQ(*ranOn, std::this_thread::get_id());
}

TEST_F(FutureTest, DroppedCompleterBreaksItsPromise) {
  Future<int> orphan;
  {
    Completer<int> done;
    orphan = done.future();
  }
  ASSERT_TRUE(orphan.isReady());
  EXPECT_EQ(typeNameOf(orphan.error()), "BrokenPromiseException");
  // Lets go of the failed future before the check, because unobserved failures are reported when
  // they are dropped.
  orphan = Future<int>();
  EXPECT_TRUE(unhandled.empty());  // a broken promise is never reported as unhandled
}

TEST_F(FutureTest, UnobservedFailureIsReportedWhenDroppedAndObservedOneIsNot) {
  {
    Completer<int> done;
    done.completeError(std::runtime_error("nobody looked"));
  }
  // An assertion that ends the test, since the next line indexes the first element.
  ASSERT_EQ(unhandled.size(), 1u);
  EXPECT_EQ(unhandled[0].type, "std::runtime_error");

  {
    Completer<int> done;
    // Attaching a callback is enough to count as observing the failure, even if the callback does
    // not look at it.
    done.future().onComplete([](const Future<int>&) {});
    done.completeError(std::runtime_error("handled"));
    executor.runUntilIdle();
  }
  {
    Completer<int> done;
    done.completeError(std::runtime_error("ignored on purpose"));
    done.future().ignore();
  }
  // Still the one report from the first block: neither the observed nor the ignored failure added
  // another.
  EXPECT_EQ(unhandled.size(), 1u);
}

TEST_F(FutureTest, ReadyAndFailedFutures) {
  EXPECT_EQ(makeReadyFuture(std::string("v")).value(), "v");
  EXPECT_NO_THROW(makeReadyFuture().value());
  auto failed = makeFailedFuture<int>(std::make_exception_ptr(CancelledException()));
  EXPECT_EQ(typeNameOf(failed.error()), "CancelledException");
}

}  // namespace
}  // namespace korvel::toolkit::async
