/*
 * Drives coroutine tasks on a virtual clock to pin down when their bodies run, which executor
 * resumes them and how their failures travel. The free coroutines are the subjects: a test starts
 * some of them, moves time with advance() or drains queued work with runUntilIdle(), and then
 * reads the resulting futures. Executor, clock and the list of unhandled errors come from the
 * shared fixture, so nothing here waits in real time.
 */
#include "platform/toolkit/async/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/tests/virtual_loop_fixture.h"

namespace korvel::toolkit::async {
namespace {

using namespace std::chrono_literals;
using testing::VirtualLoopTest;

using TaskTest = VirtualLoopTest;

class ApiException : public AppException {
 public:
  explicit ApiException(std::string message) : AppException("ApiException", std::move(message)) {}
};

// The log is held by a shared_ptr taken by value because the frame outlives the call expression; a
// reference could dangle once the body resumes after the delay.
Task<int> addLater(std::shared_ptr<std::vector<std::string>> log, int a, int b) {
  log->push_back("started");
  co_await delay(1s);
  log->push_back("resumed");
  co_return a + b;
}

Task<int> awaitFuture(Future<int> f) { co_return co_await f * 10; }

Task<std::string> failAfter(Duration d, std::string message) {
  co_await delay(d);
  throw ApiException(std::move(message));
}

Task<std::string> rethrowTypeName(Task<std::string> inner) {
  try {
    co_await inner;
  } catch (const AppException& e) {
    co_return e.typeName();
  }
  co_return "no failure";
}

Task<> failNow() {
  throw std::logic_error("at once");
  // Never reached, but it makes this function a coroutine. Without it the exception would leave
  // the call itself instead of being stored in the returned task.
  co_return;
}

TEST_F(TaskTest, RunsEagerlyUntilItsFirstSuspensionThenOnTheExecutor) {
  auto log = std::make_shared<std::vector<std::string>>();
  Task<int> t = addLater(log, 2, 3);
  EXPECT_EQ(*log, (std::vector<std::string>{"started"}));
  EXPECT_FALSE(t.isReady());
  executor.advance(999ms);
  EXPECT_FALSE(t.isReady());
  executor.advance(1ms);
  EXPECT_EQ(*log, (std::vector<std::string>{"started", "resumed"}));
  ASSERT_TRUE(t.isReady());
  EXPECT_EQ(t.future().value(), 5);
}

TEST_F(TaskTest, SeveralTasksAwaitOneFutureAndEachGetsTheValue) {
  Completer<int> shared;
  std::vector<Task<int>> waiters;
  for (int i = 0; i < 3; ++i) waiters.push_back(awaitFuture(shared.future()));
  executor.runUntilIdle();
  for (const auto& w : waiters) EXPECT_FALSE(w.isReady());
  shared.complete(4);
  EXPECT_FALSE(waiters[0].isReady());  // resumption is posted, never inside complete()
  executor.runUntilIdle();
  for (const auto& w : waiters) EXPECT_EQ(w.future().value(), 40);
}

TEST_F(TaskTest, FailuresKeepTheirTypeThroughTasksAndFutures) {
  Task<std::string> failing = failAfter(10ms, "HTTP 503");
  // The task handle is copied, not moved: the awaiting coroutine and the future taken next observe
  // the same single failure.
  Task<std::string> outer = rethrowTypeName(failing);
  Future<std::string> asFuture = failing;
  executor.advance(10ms);
  EXPECT_EQ(outer.future().value(), "ApiException");
  EXPECT_EQ(typeNameOf(asFuture.error()), "ApiException");
  EXPECT_EQ(messageOf(asFuture.error()), "HTTP 503");

  Task<> immediate = failNow();  // thrown before any suspension: still the task's failure
  ASSERT_TRUE(immediate.isReady());
  EXPECT_EQ(typeNameOf(immediate.error()), "std::logic_error");
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(TaskTest, FailureOfATaskNobodyAwaitsIsReportedNotLost) {
  failAfter(5ms, "fire and forget");  // dropped at once
  executor.advance(5ms);
  ASSERT_EQ(unhandled.size(), 1u);
  EXPECT_EQ(unhandled[0].type, "ApiException");

  // The count stays at 1 because ignore() marks this second failure as expected.
  failAfter(5ms, "ignored on purpose").ignore();
  executor.advance(5ms);
  EXPECT_EQ(unhandled.size(), 1u);
}

Task<Executor*> executorAfterAwait(Future<int> f) {
  co_await f;
  co_return Executor::current();
}

TEST_F(TaskTest, ResumesOnTheExecutorItWaitedOnNotTheOneThatCompleted) {
  VirtualExecutor runner(clock);
  Completer<int> reply(runner);
  Task<Executor*> app = executorAfterAwait(reply.future());
  // The scope makes runner current just while the coroutine starts and reaches its first await,
  // which is where the executor to resume on gets chosen. The same coroutine started outside the
  // scope comes back on the fixture's executor, although the completer belongs to runner.
  Task<Executor*> runnerSide = [&] {
    Executor::Scope scope(runner);
    return executorAfterAwait(reply.future());
  }();
  runner.postAfter(1s, [reply] { reply.complete(1); });
  clock.advance(1s);
  EXPECT_EQ(app.future().value(), &executor);
  EXPECT_EQ(runnerSide.future().value(), &runner);
}

TEST_F(TaskTest, TaskPendingWhenItsExecutorGoesIsTornDownAndBreaksItsPromise) {
  auto local = std::make_unique<VirtualExecutor>(clock);
  Future<int> result;
  {
    Executor::Scope scope(*local);
    result = addLater(std::make_shared<std::vector<std::string>>(), 1, 1);
  }
  // Draining does not move time, so the 1s delay is still pending when the executor is destroyed.
  clock.runUntilIdle();
  local.reset();  // the queued wake-up is dropped and with it the suspended frame
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(typeNameOf(result.error()), "BrokenPromiseException");
}

}  // namespace
}  // namespace korvel::toolkit::async
