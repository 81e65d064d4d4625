/*
 * Checks how a runtime runs posted handlers and spawned coroutines: what drives it, where escaping
 * exceptions go, what becomes of parked coroutines when it is destroyed, and how a thread outside
 * it waits for a result. Runtimes on a virtual clock make progress when the test runs or advances
 * that clock, so results are checked right after. Those on the system clock have their own
 * threads, and the test blocks on a future, a probe task or a blocking call before it checks.
 */
#include "lib/runtime/runtime.h"

#include "lib/log/capture.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/select.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <asio/post.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace korvel::runtime {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Runtime, VirtualRuntimeRunsOnlyWhenTheClockDrivesIt) {
  time::VirtualClock clock;
  Runtime rt(clock);
  EXPECT_TRUE(rt.isVirtual());
  int ran = 0;
  rt.post([&] { ++ran; });
  std::thread other([&] { rt.post([&] { ++ran; }); });  // posting from any thread is fine
  // Joining first makes sure that both handlers are queued before the clock runs, so the count of
  // two is exact.
  other.join();
  EXPECT_EQ(ran, 0);
  clock.runUntilIdle();
  EXPECT_EQ(ran, 2);
}

// The first task a wait for work brings sees the thread just woken (here the runtime's first
// task: its thread starts by waiting); a task that follows it without a wait sees the time
// grow while it runs; any other thread, and a virtual runtime's tasks, read zero.
TEST(Runtime, AwakeForCountsFromTheThreadsLastWaitForWork) {
  EXPECT_EQ(Runtime::awakeFor(), std::chrono::nanoseconds::zero());

  Runtime rt(time::SystemClock::instance(), {.threads = 1, .queueHandOvers = true});
  std::promise<std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds>> seen;
  rt.post([&] {
    const auto first = Runtime::awakeFor();
    // Queued while the first task still runs, so the thread finds it without waiting for work, and
    // the 2 ms spent spinning count from the same wake-up.
    asio::post(rt.context(), [&, first] {
      testing::runUntilAwakeFor(milliseconds(2));
      seen.set_value({first, Runtime::awakeFor()});
    });
  });
  auto future = seen.get_future();
  ASSERT_EQ(future.wait_for(seconds(60)), std::future_status::ready);
  const auto [first, later] = future.get();
  EXPECT_EQ(first, std::chrono::nanoseconds::zero());
  EXPECT_GE(later, milliseconds(2));

  time::VirtualClock clock;
  Runtime virtualRt(clock);
  // Starts at -1, so that reading zero afterwards also proves that the handler ran.
  std::chrono::nanoseconds inVirtual{-1};
  virtualRt.post([&] { inVirtual = Runtime::awakeFor(); });
  clock.runUntilIdle();
  EXPECT_EQ(inVirtual, std::chrono::nanoseconds::zero());
}

// The exception leaves only after a 1 ms sleep, from a resumed coroutine rather than from the call
// that started it. Tests on a virtual clock must advance it that far to see it.
asio::awaitable<Error> sleepThenThrow(Runtime& rt) {
  co_await sleepFor(rt, milliseconds(1));
  throw std::runtime_error("escaped");
}

// Drops the task's Error but not its exception: co_await rethrows that here, and it escapes from
// the spawned coroutine.
asio::awaitable<void> ignoreResult(asio::awaitable<Error> task) { co_await std::move(task); }

TEST(Runtime, EscapingExceptionsGoToTheUncaughtHandler) {
  time::VirtualClock clock;
  std::atomic<int> uncaught{0};
  Runtime rt(clock, {.onUncaught = [&](std::exception_ptr) { ++uncaught; }});
  rt.spawn(ignoreResult(sleepThenThrow(rt)));
  rt.post([] { throw std::runtime_error("posted"); });
  clock.advance(milliseconds(1));
  // One comes from the coroutine that the timer resumed, the other from the plain posted handler.
  EXPECT_EQ(uncaught.load(), 2);
}

TEST(Runtime, WithoutAHandlerEscapingExceptionsAreLoggedWithTheRuntimeTag) {
  log::ScopedLogCapture capture;
  time::VirtualClock clock;
  Runtime rt(clock);
  rt.spawn(ignoreResult(sleepThenThrow(rt)));
  // An int carries no what() text, which is why this one gets a message of its own below.
  rt.post([] { throw 7; });
  clock.advance(milliseconds(1));
  const std::vector<log::Line> lines = capture.withTag("runtime");
  ASSERT_EQ(lines.size(), 2u);
  for (const log::Line& line : lines) EXPECT_EQ(line.level, log::Level::Error);
  EXPECT_TRUE(capture.contains("[runtime] uncaught exception in a task: escaped"));
  EXPECT_TRUE(capture.contains("[runtime] uncaught non-standard exception in a task"));
}

// Sets its flag when destroyed: tells whether a coroutine frame was unwound.
struct Witness {
  std::shared_ptr<std::atomic<bool>> destroyed;
  ~Witness() { destroyed->store(true); }
};

asio::awaitable<void> parkForever(Chan<int> chan, std::shared_ptr<std::atomic<bool>> destroyed) {
  // A local of the coroutine, so its destructor runs only when the frame is unwound; the receive
  // below never completes.
  Witness witness{destroyed};
  co_await chan.recv();
  ADD_FAILURE() << "the channel never delivers";
}

TEST(Runtime, DestroyingARuntimeUnwindsCoroutinesStillParkedOnIt) {
  Chan<int> chan(1);  // outlives both runtimes: the parked receivers must leave it
  auto virtualFrame = std::make_shared<std::atomic<bool>>(false);
  auto realFrame = std::make_shared<std::atomic<bool>>(false);
  {
    time::VirtualClock clock;
    Runtime rt(clock);
    rt.spawn(parkForever(chan, virtualFrame));
    // Lets the coroutine start and park on the channel; without this the runtime would end with a
    // task that never began.
    clock.runUntilIdle();
  }
  {
    Runtime rt(time::SystemClock::instance(), {.threads = 2});
    rt.spawn(parkForever(chan, realFrame));
    // On real threads, a short sleep spawned after the receiver gives it time to park before the
    // runtime is destroyed.
    auto probe = testing::start(rt, sleepFor(rt, milliseconds(1)));
    ASSERT_TRUE(probe.wait().has_value());
  }
  EXPECT_TRUE(virtualFrame->load());
  EXPECT_TRUE(realFrame->load());
  EXPECT_EQ(chan.trySend(1), SendStatus::sent);  // no stale receiver took it
  // A receiver left behind would have been handed the value, and the channel would be empty.
  EXPECT_EQ(chan.size(), 1u);
}

TEST(Runtime, RunBlockingAnswersTheValueOrRethrows) {
  Runtime rt(time::SystemClock::instance(), {.threads = 2});
  // Room for one value lets the sender go first: 42 waits in the channel if the receive has not
  // started yet.
  Chan<int> chan(1);
  std::thread sender([chan]() mutable { EXPECT_EQ(chan.trySend(42), SendStatus::sent); });
  auto got = runBlocking(rt, chan.recv());
  sender.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 42);
  EXPECT_THROW(runBlocking(rt, sleepThenThrow(rt)), std::runtime_error);
}

TEST(Runtime, BlockingSelectFromAForeignThread) {
  Runtime rt(time::SystemClock::instance(), {.threads = 2});
  Chan<int> chan(1);
  auto [token, cancel] = CancelToken().withCancel();
  rt.post([chan]() mutable { chan.trySend(7); });
  Select select;
  select.done(token);
  // A reference to the case held by the select, whose value is filled in when that case wins. The
  // token is cancelled only after the wait, so this is the one case that can.
  auto& got = select.recv(chan);
  EXPECT_EQ(select.waitBlocking(), got.index());
  EXPECT_EQ(*got.value, 7);
  cancel();
}

}  // namespace
}  // namespace korvel::runtime
