#include "platform/toolkit/ui/scheduler/ticker.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/scheduler/tests/frame_fixture.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;
using testing::FrameTest;

class TickerTest : public FrameTest {
 protected:
  std::vector<Duration> ticks;
  std::shared_ptr<Ticker> ticker = vsync.createTicker([this](Duration elapsed) { ticks.push_back(elapsed); }, "test");
  Ticker* throttled_ = nullptr;
};

TEST_F(TickerTest, ElapsedCountsFromTheFirstFrameAfterStart) {
  advance(5ms);
  ticker->start();
  EXPECT_TRUE(ticker->isActive());
  EXPECT_TRUE(ticker->scheduled());
  advance(40ms);  // frames at 10, 20, 30, 40 ms
  EXPECT_EQ(ticks, (std::vector<Duration>{0ms, 10ms, 20ms, 30ms}));
  EXPECT_EQ(*ticker->startTime() - start, 10ms);
  EXPECT_THROW(ticker->start(), async::StateError);

  ticker->stop();
  EXPECT_FALSE(ticker->isActive());
  advance(50ms);
  EXPECT_EQ(ticks.size(), 4u);
  // A stopped ticker asks for no frames.
  const auto framesAfterStop = frames.frameCount();
  advance(100ms);
  EXPECT_EQ(frames.frameCount(), framesAfterStop);
}

TEST_F(TickerTest, StartedDuringAFrameCountsFromThatFrame) {
  frames.addPersistentFrameCallback([&](MonoTime) {
    if (!ticker->isActive()) ticker->start();
  });
  frames.scheduleFrame();
  idle();  // frame at 0 starts the ticker
  advance(20ms);
  EXPECT_EQ(ticks, (std::vector<Duration>{10ms, 20ms}));
}

TEST_F(TickerTest, StopInsideTheCallbackEndsTheRun) {
  auto stopping = vsync.createTicker([&](Duration elapsed) {
    ticks.push_back(elapsed);
    if (elapsed >= 20ms) ticker->stop();
  });
  ticker = stopping;
  ticker->start();
  advance(100ms);
  EXPECT_EQ(ticks, (std::vector<Duration>{0ms, 10ms, 20ms}));
  EXPECT_FALSE(ticker->scheduled());
}

TEST_F(TickerTest, MutedTickerSkipsFramesButTimeKeepsElapsing) {
  ticker->start();
  advance(10ms);  // ticks at 0 and 10
  ticker->setMuted(true);
  EXPECT_TRUE(ticker->isActive());
  EXPECT_FALSE(ticker->isTicking());
  advance(30ms);
  EXPECT_EQ(ticks.size(), 2u);
  ticker->setMuted(false);
  advance(10ms);  // next frame at 50 ms
  EXPECT_EQ(ticks.back(), 50ms);
}

TEST_F(TickerTest, ATickerThatPausesAfterEachTickDrawsNoFramesWhilePaused) {
  // Each tick mutes the ticker for 15 ms (a throttle to a slower rate than the display's):
  // the tick it asked for before its callback ran is withdrawn with the frame, so every
  // frame drawn is a tick.
  async::Timer pause;
  auto throttled = vsync.createTicker([&](Duration elapsed) {
    ticks.push_back(elapsed);
    throttled_->setMuted(true);
    pause = async::Timer(executor, 15ms, [&] { throttled_->setMuted(false); });
  });
  throttled_ = throttled.get();
  throttled->start();
  advance(200ms);
  // Ticks at 0, 20, 40, ... 200 ms: one every second frame of the grid.
  EXPECT_EQ(ticks.size(), 11u);
  EXPECT_EQ(frames.frameCount(), ticks.size());
}

TEST_F(TickerTest, DestroyingAScheduledTickerCancelsItsCallback) {
  ticker->start();
  ticker.reset();
  advance(30ms);  // would crash on a dangling callback
  EXPECT_EQ(frames.transientCallbackCount(), 0u);
}

}  // namespace
}  // namespace korvel::toolkit::ui
