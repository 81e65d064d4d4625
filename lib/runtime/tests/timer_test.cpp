#include "lib/runtime/timer.h"

#include "lib/runtime/chan.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/ticker.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace korvel::runtime {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class TimerTest : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  Runtime rt{clock};
  time::MonoTime start = clock.now();
};

asio::awaitable<time::Duration> waitAndTime(Runtime& rt, Timer timer, time::MonoTime start) {
  Error err = co_await timer.wait();
  EXPECT_TRUE(err.ok());
  co_return rt.now() - start;
}

TEST_F(TimerTest, WaitCompletesAtTheDeadlineOfTheCurrentArming) {
  Timer timer(rt);
  timer.reset(seconds(5));
  auto waited = testing::start(rt, waitAndTime(rt, timer, start));
  clock.advance(seconds(2));
  timer.reset(seconds(10));  // re-armed at t=2 for t=12: the t=5 fire must not arrive
  clock.advance(seconds(9));
  EXPECT_FALSE(waited.ready());
  clock.advance(seconds(1));
  ASSERT_TRUE(waited.ready());
  EXPECT_EQ(*waited.value(), seconds(12));
  EXPECT_FALSE(timer.armed());
}

TEST_F(TimerTest, ResetAndStopDiscardAFireNobodyConsumed) {
  Timer timer(rt);
  timer.reset(seconds(1));
  clock.advance(seconds(1));  // fired, held
  EXPECT_FALSE(timer.armed());
  EXPECT_FALSE(timer.stop());  // nothing left to stop; the held fire is dropped
  EXPECT_FALSE(timer.tryConsume());

  timer.reset(seconds(1));
  clock.advance(seconds(1));
  timer.reset(seconds(3));  // stale fire of the last arming dropped
  auto waited = testing::start(rt, waitAndTime(rt, timer, start));
  clock.advance(seconds(2));
  EXPECT_FALSE(waited.ready());
  clock.advance(seconds(1));
  ASSERT_TRUE(waited.ready());
  EXPECT_EQ(*waited.value(), seconds(5));

  timer.reset(seconds(1));
  EXPECT_TRUE(timer.stop());
  clock.advance(seconds(5));
  EXPECT_FALSE(timer.tryConsume());
  EXPECT_EQ(clock.pendingWakes(), 0u);
}

TEST_F(TimerTest, SleepEndsAtItsTimeOrWithTheToken) {
  auto slept = testing::start(rt, sleepFor(rt, seconds(3)));
  auto [token, cancel] = CancelToken().withCancel();
  auto interrupted = testing::start(rt, sleepFor(rt, seconds(60), token));
  clock.advance(seconds(3));
  ASSERT_TRUE(slept.ready());
  EXPECT_TRUE(slept.value()->ok());
  EXPECT_FALSE(interrupted.ready());
  cancel();
  clock.runUntilIdle();
  ASSERT_TRUE(interrupted.ready());
  EXPECT_EQ(interrupted.value()->kind(), ErrorKind::cancelled);
  EXPECT_EQ(clock.pendingWakes(), 0u);  // the interrupted sleep left no wake-up behind
}

// The staggered race: launch an attempt, re-arm a 300 ms timer, take the first result.
asio::awaitable<std::string> staggeredRace(Runtime& rt, Chan<std::string> results, CancelToken token) {
  Timer stagger(rt);
  stagger.reset(milliseconds(300));
  int launches = 1;
  for (;;) {
    Select select;
    select.done(token);
    auto& result = select.recv(results);
    select.timer(stagger);
    co_await select.wait();
    if (result.fired()) co_return *result.value + " after " + std::to_string(launches) + " launches";
    if (token.isDone()) co_return std::string("cancelled");
    ++launches;
    stagger.reset(milliseconds(300));
  }
}

TEST_F(TimerTest, SelectOverTimerChannelAndTokenInAStaggeredRace) {
  Chan<std::string> results(4);
  auto raced = testing::start(rt, staggeredRace(rt, results, CancelToken()));
  clock.advance(milliseconds(700));  // launches at 0, 300, 600
  EXPECT_FALSE(raced.ready());
  ASSERT_EQ(results.trySend(std::string("port 2083")), SendStatus::sent);
  clock.runUntilIdle();
  ASSERT_TRUE(raced.ready());
  EXPECT_EQ(*raced.value(), "port 2083 after 3 launches");
  EXPECT_EQ(clock.pendingWakes(), 0u);  // dropping the armed stagger timer cancelled its wake-up
}

asio::awaitable<std::vector<time::Duration>> collectTicks(Runtime& rt, Ticker ticker, int count, time::MonoTime start) {
  std::vector<time::Duration> at;
  while (static_cast<int>(at.size()) < count) {
    if (Error err = co_await ticker.wait()) co_return at;
    at.push_back(rt.now() - start);
  }
  co_return at;
}

TEST_F(TimerTest, TickerKeepsItsCadenceAndMergesTicksNobodyTook) {
  Ticker ticker(rt, seconds(1));
  clock.advance(milliseconds(3500));  // ticks at 1, 2 and 3 s merge into one held tick
  auto ticks = testing::start(rt, collectTicks(rt, ticker, 3, start));
  clock.advance(milliseconds(1500));
  ASSERT_TRUE(ticks.ready());
  EXPECT_EQ(*ticks.value(), (std::vector<time::Duration>{milliseconds(3500), seconds(4), seconds(5)}));

  ticker.reset(seconds(2));  // from t=5: ticks at 7, 9
  auto later = testing::start(rt, collectTicks(rt, ticker, 2, start));
  clock.advance(seconds(4));
  ASSERT_TRUE(later.ready());
  EXPECT_EQ(*later.value(), (std::vector<time::Duration>{seconds(7), seconds(9)}));
  ticker.stop();
  clock.advance(seconds(10));
  EXPECT_FALSE(ticker.tryConsume());
  EXPECT_EQ(clock.pendingWakes(), 0u);
  EXPECT_THROW(Ticker(rt, time::Duration::zero()), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::runtime
