#include "lib/runtime/run_queue.h"

#include "lib/runtime/chan.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/system_clock.h"

#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::runtime {
namespace {

using std::chrono::milliseconds;

Runtime::Options queued(std::function<void(std::exception_ptr)> onUncaught = {}) {
  return {.threads = 1, .onUncaught = std::move(onUncaught), .queueHandOvers = true};
}

// Two tasks handing a counter back and forth: every step is a hand-over on the thread.
asio::awaitable<int> pingPong(Chan<int> there, Chan<int> back, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (Error e = co_await there.send(i)) co_return -1;
    auto answer = co_await back.recv();
    if (!answer || *answer != i) co_return -1;
  }
  co_return rounds;
}

asio::awaitable<int> echo(Chan<int> from, Chan<int> to, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    auto got = co_await from.recv();
    if (!got) co_return -1;
    if (Error e = co_await to.send(*got)) co_return -1;
  }
  co_return rounds;
}

TEST(RunQueue, TasksHandingOverOnTheThreadAndPostsFromOutsideAllRunInTheirOrder) {
  Runtime rt(time::SystemClock::instance(), queued());
  Chan<int> there(1), back(1);
  auto echoed = testing::start(rt, echo(there, back, 5000));
  auto counted = testing::start(rt, pingPong(there, back, 5000));
  EXPECT_EQ(counted.wait(), 5000);
  EXPECT_EQ(echoed.wait(), 5000);

  // Posted from the thread, in one handler: they run in the order posted, after it. Each
  // step sees whether work waits behind it; the last one sees none.
  auto order = std::make_shared<std::vector<std::string>>();
  std::promise<bool> done;
  auto step = [order](const char* name) { order->push_back(name + std::string(Runtime::moreWorkQueued() ? "+" : "")); };
  rt.post([&rt, order, step, &done] {
    auto executor = rt.executor();
    for (const char* name : {"a", "b", "c"}) asio::post(executor, [step, name] { step(name); });
    step("poster");
    asio::post(executor, [&done] { done.set_value(Runtime::moreWorkQueued()); });
  });
  auto finished = done.get_future();
  ASSERT_EQ(finished.wait_for(testing::kHangGuard), std::future_status::ready);
  EXPECT_FALSE(finished.get());
  EXPECT_EQ(*order, (std::vector<std::string>{"poster+", "a+", "b+", "c+"}));
  EXPECT_FALSE(Runtime::moreWorkQueued()) << "not a runtime's thread";
}

// Hands over to itself until the flag is up: without a turn of the event loop between
// batches, the timer that raises the flag would never fire.
asio::awaitable<void> spin(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<int>> turns) {
  auto executor = co_await asio::this_coro::executor;
  while (!stop->load()) {
    co_await asio::post(executor, asio::use_awaitable);
    turns->fetch_add(1);
  }
}

asio::awaitable<int> raiseAfter(Runtime& rt, std::shared_ptr<std::atomic<bool>> stop) {
  co_await sleepFor(rt, milliseconds(2));
  stop->store(true);
  co_return 1;
}

TEST(RunQueue, ATaskThatKeepsHandingOverLeavesTheEventLoopItsTurns) {
  Runtime rt(time::SystemClock::instance(), queued());
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto turns = std::make_shared<std::atomic<int>>(0);
  rt.spawn(spin(stop, turns));
  auto raised = testing::start(rt, raiseAfter(rt, stop));
  const auto got = raised.wait();
  stop->store(true);  // ends the spin even when the timer never fired
  EXPECT_EQ(got, 1) << "the timer did not fire while a task kept handing over";
  EXPECT_GT(turns->load(), 0);
}

TEST(RunQueue, AHandOverThatThrowsGoesToTheUncaughtHandlerAndTheRestStillRun) {
  std::atomic<int> uncaught{0};
  Runtime rt(time::SystemClock::instance(), queued([&](std::exception_ptr) { ++uncaught; }));
  std::promise<void> after;
  rt.post([&rt, &after] {
    auto executor = rt.executor();
    asio::post(executor, [] { throw std::runtime_error("hand-over"); });
    asio::post(executor, [&after] { after.set_value(); });
  });
  ASSERT_EQ(after.get_future().wait_for(testing::kHangGuard), std::future_status::ready);
  EXPECT_EQ(uncaught.load(), 1);
}

TEST(RunQueue, HandOversStillQueuedWhenTheRuntimeEndsAreDestroyedWithIt) {
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  std::atomic<bool> ran{false};
  {
    Runtime rt(time::SystemClock::instance(), queued());
    std::promise<void> queuedUp;
    rt.post([&rt, &ran, &queuedUp, held = std::move(held)]() mutable {
      asio::post(rt.executor(), [&ran, held] { ran = true; });
      held.reset();
      rt.context().stop();  // the loop ends before it runs the queue
      queuedUp.set_value();
    });
    ASSERT_EQ(queuedUp.get_future().wait_for(testing::kHangGuard), std::future_status::ready);
  }
  EXPECT_FALSE(ran.load());
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace korvel::runtime
