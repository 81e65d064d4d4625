/*
 * Tests that SerialQueue starts one item at a time, beginning the next when the future of the
 * previous one has completed, whether with a value or a failure. Items are callables returning a
 * Future or a Task, and add() hands back a future for the item's own result. Completers hold items
 * open so that the log shows exactly what has started at each step.
 */
#include "platform/toolkit/async/serial_queue.h"

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/virtual_executor.h"

#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::toolkit::async {
namespace {

// The future is taken by value so that it lives in the coroutine's frame across the wait.
Task<int> doubled(Future<int> input) { co_return 2 * co_await input; }

class SerialQueueTest : public ::testing::Test {
 protected:
  void run() { executor.runUntilIdle(); }

  time::VirtualClock clock;
  VirtualExecutor executor{clock};
  std::vector<std::string> log;
};

TEST_F(SerialQueueTest, EachItemStartsAfterThePreviousFinishedAndFailuresDoNotStopIt) {
  SerialQueue queue;
  Completer<int> a, c;
  auto fa = queue.add([&] {
    log.push_back("start a");
    return a.future();
  });
  // The return type is spelled out because the body just throws, and would otherwise be deduced as
  // void.
  auto fb = queue.add([&]() -> Future<int> {
    log.push_back("start b");
    throw std::runtime_error("b failed at once");
  });
  auto fc = queue.add([&] {
    log.push_back("start c");
    return doubled(c.future());  // a Task
  });
  auto fd = queue.add([&] {
    log.push_back("start d");
    return makeReadyFuture(4);
  });
  run();
  EXPECT_EQ(log, (std::vector<std::string>{"start a"}));
  // Item a is running and does not count as waiting; b, c and d do.
  EXPECT_EQ(queue.waiting(), 3u);

  a.completeError(std::runtime_error("a failed"));
  // A single run gets past two failures: a's ends its turn, b throws as it starts, and c then
  // starts and holds the queue.
  run();
  EXPECT_EQ(log, (std::vector<std::string>{"start a", "start b", "start c"}));
  EXPECT_THROW(fa.value(), std::runtime_error);
  EXPECT_THROW(fb.value(), std::runtime_error);
  EXPECT_FALSE(fd.isReady());

  c.complete(21);
  run();
  EXPECT_EQ(log.back(), "start d");
  EXPECT_EQ(fc.value(), 42);
  EXPECT_EQ(fd.value(), 4);
  EXPECT_FALSE(queue.isRunning());
}

TEST_F(SerialQueueTest, AnIdleQueueStartsAgainForTheNextItem) {
  SerialQueue queue;
  auto first = queue.add([] { return makeReadyFuture(); });
  run();
  EXPECT_TRUE(first.isReady());
  EXPECT_FALSE(queue.isRunning());
  // The queue had gone idle, so this add() has to set it going again.
  auto second = queue.add([] { return makeReadyFuture(std::string("again")); });
  run();
  EXPECT_EQ(second.value(), "again");
}

TEST_F(SerialQueueTest, WaitingItemsFailWhenTheQueueGoesAndTheRunningOneFinishes) {
  Completer<int> running;
  Future<int> first, second;
  bool secondStarted = false;
  {
    SerialQueue queue;
    first = queue.add([&] { return running.future(); });
    second = queue.add([&] {
      secondStarted = true;
      return makeReadyFuture(2);
    });
  }
  // The queue is already destroyed here, yet the running item still delivers its value to first,
  // while the item that had not started is cancelled.
  running.complete(1);
  run();
  EXPECT_EQ(first.value(), 1);
  EXPECT_THROW(second.value(), CancelledException);
  EXPECT_FALSE(secondStarted);
}

}  // namespace
}  // namespace korvel::toolkit::async
