#include "platform/toolkit/ui/scheduler/frame_scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/toolkit/ui/scheduler/tests/frame_fixture.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;
using testing::FrameTest;

class FrameSchedulerTest : public FrameTest {};

TEST_F(FrameSchedulerTest, RequestsCoalesceIntoOneFrameOnTheGrid) {
  advance(3ms);
  frames.scheduleFrame();
  frames.scheduleFrame();
  frames.scheduleFrameCallback([](MonoTime) {});
  EXPECT_TRUE(frames.hasScheduledFrame());
  idle();
  EXPECT_EQ(frames.frameCount(), 0u);  // the next grid instant is 10 ms, not now

  advance(7ms);
  EXPECT_EQ(frames.frameCount(), 1u);
  EXPECT_FALSE(frames.hasScheduledFrame());
  EXPECT_EQ(frames.currentFrameTimeStamp() - start, 10ms);

  // Nothing asked for: time passes without frames.
  advance(100ms);
  EXPECT_EQ(frames.frameCount(), 1u);
}

TEST_F(FrameSchedulerTest, RunsPhasesInOrderWithTheFrameTimeStamp) {
  std::vector<std::string> log;
  frames.addPersistentFrameCallback([&](MonoTime ts) {
    log.push_back("persistent@" + std::to_string((ts - start) / 1ms));
    EXPECT_EQ(frames.schedulerPhase(), SchedulerPhase::persistentCallbacks);
  });
  frames.addPostFrameCallback([&](MonoTime) {
    log.push_back("post");
    EXPECT_EQ(frames.schedulerPhase(), SchedulerPhase::postFrameCallbacks);
  });
  frames.scheduleFrameCallback([&](MonoTime ts) {
    log.push_back("transient@" + std::to_string((ts - start) / 1ms));
    EXPECT_EQ(frames.schedulerPhase(), SchedulerPhase::transientCallbacks);
  });
  const auto cancelled = frames.scheduleFrameCallback([&](MonoTime) { log.push_back("cancelled"); });
  frames.cancelFrameCallback(cancelled);

  idle();  // the grid instant 0 is now
  EXPECT_EQ(log, (std::vector<std::string>{"transient@0", "persistent@0", "post"}));
  EXPECT_EQ(frames.schedulerPhase(), SchedulerPhase::idle);
}

TEST_F(FrameSchedulerTest, OneShotCallbacksRunOnceAndRegistrationsDuringAFrameWaitForTheNext) {
  int transientRuns = 0, postRuns = 0, persistentRuns = 0, lateTransient = 0, latePost = 0;
  frames.addPersistentFrameCallback([&](MonoTime) { ++persistentRuns; });
  frames.addPostFrameCallback([&](MonoTime) {
    ++postRuns;
    frames.addPostFrameCallback([&](MonoTime) { ++latePost; });
  });
  frames.scheduleFrameCallback([&](MonoTime) {
    ++transientRuns;
    frames.scheduleFrameCallback([&](MonoTime) { ++lateTransient; });  // also asks for a frame
  });

  idle();
  EXPECT_EQ(transientRuns, 1);
  EXPECT_EQ(postRuns, 1);
  EXPECT_EQ(lateTransient, 0);
  EXPECT_EQ(latePost, 0);
  EXPECT_TRUE(frames.hasScheduledFrame());

  advance(kFrame);
  EXPECT_EQ(frames.frameCount(), 2u);
  EXPECT_EQ(transientRuns, 1);
  EXPECT_EQ(postRuns, 1);
  EXPECT_EQ(lateTransient, 1);
  EXPECT_EQ(latePost, 1);
  EXPECT_EQ(persistentRuns, 2);

  advance(10 * kFrame);  // nothing pending: no more frames
  EXPECT_EQ(frames.frameCount(), 2u);
}

TEST_F(FrameSchedulerTest, CancellingEveryCallbackWithdrawsAFrameNothingElseAskedFor) {
  struct Case {
    const char* name;
    // Also asked for by something other than the callbacks.
    std::function<void(FrameScheduler&)> alsoAsk;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"callbacks alone", nullptr, false},
      {"and a frame request", [](FrameScheduler& f) { f.scheduleFrame(); }, true},
      {"and a forced frame", [](FrameScheduler& f) { f.scheduleForcedFrame(); }, true},
      {"and a wait for the end of the frame", [](FrameScheduler& f) { f.endOfFrame().ignore(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    advance(3ms);
    const auto before = frames.frameCount();
    const auto first = frames.scheduleFrameCallback([](MonoTime) {});
    const auto second = frames.scheduleFrameCallback([](MonoTime) {});
    if (c.alsoAsk) c.alsoAsk(frames);
    frames.cancelFrameCallback(first);
    EXPECT_TRUE(frames.hasScheduledFrame()) << "one callback is still waiting";
    frames.cancelFrameCallback(second);
    EXPECT_EQ(frames.hasScheduledFrame(), c.drawn);
    advance(50ms);
    EXPECT_EQ(frames.frameCount() - before, c.drawn ? 1u : 0u);
  }
}

TEST_F(FrameSchedulerTest, EndOfFrameCompletesAfterTheNextFrame) {
  advance(5ms);
  auto next = frames.endOfFrame();
  EXPECT_TRUE(frames.hasScheduledFrame());
  idle();
  EXPECT_FALSE(next.isReady());
  advance(5ms);  // the frame at 10 ms
  idle();
  EXPECT_TRUE(next.isReady());

  // Asked for while a frame is built: that same frame.
  async::Future<void> during;
  frames.addPersistentFrameCallback([&](MonoTime) {
    if (!during.valid()) during = frames.endOfFrame();
  });
  frames.scheduleFrame();
  advance(kFrame);
  idle();
  ASSERT_TRUE(during.valid());
  EXPECT_TRUE(during.isReady());
  EXPECT_EQ(frames.frameCount(), 2u);
}

TEST_F(FrameSchedulerTest, CallbacksMayRemoveOthersDuringTheFrame) {
  int second = 0, persistentB = 0;
  FrameScheduler::CallbackId secondId = 0, persistentBId = 0;
  frames.scheduleFrameCallback([&](MonoTime) { frames.cancelFrameCallback(secondId); });
  secondId = frames.scheduleFrameCallback([&](MonoTime) { ++second; });
  frames.addPersistentFrameCallback([&](MonoTime) { frames.removePersistentFrameCallback(persistentBId); });
  persistentBId = frames.addPersistentFrameCallback([&](MonoTime) { ++persistentB; });
  idle();
  EXPECT_EQ(second, 0);
  EXPECT_EQ(persistentB, 0);
}

TEST_F(FrameSchedulerTest, AThrowingCallbackIsReportedAndTheFrameGoesOn) {
  bool persistentRan = false;
  frames.scheduleFrameCallback([](MonoTime) { throw std::runtime_error("boom"); });
  frames.addPersistentFrameCallback([&](MonoTime) { persistentRan = true; });
  idle();
  EXPECT_TRUE(persistentRan);
  ASSERT_EQ(unhandled.size(), 1u);
  EXPECT_EQ(unhandled[0], "std::runtime_error in frame callback");
}

TEST_F(FrameSchedulerTest, NoFramesWhileHiddenAndAFrameOnReturn) {
  int runs = 0;
  frames.scheduleFrameCallback([&](MonoTime) { ++runs; });
  frames.handleAppLifecycleStateChanged(AppLifecycleState::hidden);
  EXPECT_FALSE(frames.framesEnabled());
  EXPECT_FALSE(frames.hasScheduledFrame());
  advance(1s);
  EXPECT_EQ(runs, 0);

  frames.handleAppLifecycleStateChanged(AppLifecycleState::inactive);  // visible again
  EXPECT_TRUE(frames.hasScheduledFrame());
  advance(kFrame);
  EXPECT_EQ(runs, 1);

  frames.handleAppLifecycleStateChanged(AppLifecycleState::paused);
  frames.scheduleForcedFrame();
  advance(kFrame);
  EXPECT_EQ(frames.frameCount(), 2u);
}

TEST_F(FrameSchedulerTest, ChangingTheIntervalMovesThePendingFrame) {
  EXPECT_THROW(frames.setFrameInterval(Duration::zero()), std::invalid_argument);
  advance(1ms);
  frames.scheduleFrame();
  frames.setFrameInterval(25ms);  // re-anchored at 1 ms: the frame lands at 1 ms (now)
  idle();
  EXPECT_EQ(frames.currentFrameTimeStamp() - start, 1ms);
  frames.scheduleFrame();
  advance(24ms);
  EXPECT_EQ(frames.frameCount(), 1u);
  advance(1ms);
  EXPECT_EQ(frames.frameCount(), 2u);
  EXPECT_EQ(frames.currentFrameTimeStamp() - start, 26ms);
}

}  // namespace
}  // namespace korvel::toolkit::ui
