#include "platform/toolkit/ui/animation/animation_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/ui/animation/animation_settings.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/scheduler/tests/frame_fixture.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;
using testing::FrameTest;

// Frames every 10 ms; a controller of 100 ms, so a linear run moves 0.1 a frame.
class AnimationControllerTest : public FrameTest {
 protected:
  std::shared_ptr<AnimationController> make(AnimationControllerOptions options = {.duration = 100ms}) {
    auto c = std::make_shared<AnimationController>(vsync, std::move(options));
    c->addStatusListener([this](AnimationStatus s) { statuses.push_back(s); });
    return c;
  }
  // Moves virtual time to `at` since the start and answers the controller's value.
  double valueAt(const AnimationController& c, Duration at) {
    advance(at - sinceStart());
    return c.value();
  }

  std::vector<AnimationStatus> statuses;
};

TEST_F(AnimationControllerTest, ForwardRunsOverTheDurationAndCompletes) {
  auto c = make();
  EXPECT_EQ(c->status(), AnimationStatus::dismissed);
  int values = 0;
  c->addListener([&] { ++values; });

  auto done = c->forward();
  EXPECT_EQ(c->status(), AnimationStatus::forward);
  EXPECT_TRUE(c->isAnimating());
  EXPECT_NEAR(valueAt(*c, 0ms), 0.0, 1e-12);  // first frame: elapsed 0
  EXPECT_NEAR(valueAt(*c, 30ms), 0.3, 1e-9);
  EXPECT_NEAR(c->velocity(), 10.0, 1e-6);  // one unit per 100 ms
  EXPECT_NEAR(valueAt(*c, 90ms), 0.9, 1e-9);
  EXPECT_FALSE(done.isReady());
  EXPECT_EQ(valueAt(*c, 100ms), 1.0);
  idle();
  EXPECT_TRUE(done.isReady());
  EXPECT_EQ(c->status(), AnimationStatus::completed);
  EXPECT_FALSE(c->isAnimating());
  EXPECT_EQ(c->velocity(), 0.0);
  EXPECT_EQ(values, 11);  // one per frame, 0 ms to 100 ms
  EXPECT_EQ(statuses, (std::vector{AnimationStatus::forward, AnimationStatus::completed}));

  const auto framesDone = frames.frameCount();
  advance(100ms);
  EXPECT_LE(frames.frameCount(), framesDone + 1);  // a finished run asks for no more frames
}

TEST_F(AnimationControllerTest, ReverseUsesReverseDurationAndScalesByTheDistanceLeft) {
  auto c = make({.value = 1.0, .duration = 100ms, .reverseDuration = 200ms});
  EXPECT_EQ(c->status(), AnimationStatus::completed);
  c->reverse();
  EXPECT_NEAR(valueAt(*c, 100ms), 0.5, 1e-9);
  EXPECT_EQ(c->status(), AnimationStatus::reverse);
  EXPECT_EQ(valueAt(*c, 200ms), 0.0);
  EXPECT_EQ(c->status(), AnimationStatus::dismissed);

  // From 0.5 to the end is half the range: half the duration. Started after the frame at
  // 200 ms, the run's first frame (elapsed 0) is the one at 210 ms.
  c->setValue(0.5);
  c->forward();
  EXPECT_NEAR(valueAt(*c, 240ms), 0.8, 1e-9);
  EXPECT_EQ(valueAt(*c, 260ms), 1.0);
  EXPECT_EQ(c->status(), AnimationStatus::completed);
}

TEST_F(AnimationControllerTest, AnimateToFollowsItsCurveAndAnimateBackEndsDismissed) {
  auto c = make();
  c->animateTo(0.8, 200ms, Curves::easeInOut);
  EXPECT_NEAR(valueAt(*c, 100ms), 0.4, 1e-6);  // easeInOut is 0.5 half-way
  EXPECT_NEAR(valueAt(*c, 50ms + 100ms), 0.8 * 0.870838, 1e-5);
  EXPECT_EQ(valueAt(*c, 200ms), 0.8);
  EXPECT_EQ(c->status(), AnimationStatus::completed);

  c->animateBack(0.2, 100ms);  // first frame at 210 ms
  EXPECT_NEAR(valueAt(*c, 260ms), 0.5, 1e-9);
  EXPECT_EQ(c->status(), AnimationStatus::reverse);
  EXPECT_NEAR(valueAt(*c, 310ms), 0.2, 1e-12);
  EXPECT_EQ(c->status(), AnimationStatus::dismissed);
}

TEST_F(AnimationControllerTest, ARunThatNeedsNoTimeEndsAtOnce) {
  auto c = make({.value = 1.0, .duration = 100ms});
  auto done = c->forward();  // already at the end
  EXPECT_EQ(c->status(), AnimationStatus::completed);
  idle();
  EXPECT_TRUE(done.isReady());
  EXPECT_FALSE(c->isAnimating());

  auto zero = c->animateTo(0.4, 0ms);
  EXPECT_EQ(c->value(), 0.4);
  idle();
  EXPECT_TRUE(zero.isReady());
}

TEST_F(AnimationControllerTest, RepeatLoopsFromThePresentValue) {
  auto c = make();
  c->setValue(0.25);
  auto loop = c->repeat();
  EXPECT_NEAR(valueAt(*c, 0ms), 0.25, 1e-12);
  EXPECT_NEAR(valueAt(*c, 50ms), 0.75, 1e-9);
  EXPECT_NEAR(valueAt(*c, 80ms), 0.05, 1e-9);  // wrapped to the start
  EXPECT_NEAR(valueAt(*c, 370ms), 0.95, 1e-9);
  EXPECT_EQ(c->status(), AnimationStatus::forward);
  EXPECT_FALSE(loop.isReady());

  c->stop();
  idle();
  EXPECT_TRUE(loop.isReady());
  EXPECT_NEAR(c->value(), 0.95, 1e-9);  // stop keeps the value
  EXPECT_FALSE(c->isAnimating());
}

TEST_F(AnimationControllerTest, RepeatWithReverseGoesBackAndForthAndReportsTheDirection) {
  auto c = make();
  c->repeat({.reverse = true});
  EXPECT_NEAR(valueAt(*c, 30ms), 0.3, 1e-9);
  EXPECT_NEAR(valueAt(*c, 130ms), 0.7, 1e-9);
  EXPECT_EQ(c->status(), AnimationStatus::reverse);
  EXPECT_NEAR(valueAt(*c, 230ms), 0.3, 1e-9);
  EXPECT_EQ(c->status(), AnimationStatus::forward);
  EXPECT_EQ(statuses, (std::vector{AnimationStatus::forward, AnimationStatus::reverse, AnimationStatus::forward}));

  // A loop restarted while falling keeps falling (from its next frame, at 340 ms).
  advance(100ms);  // 330 ms: falling, at 0.7
  c->repeat({.reverse = true});
  EXPECT_NEAR(valueAt(*c, 340ms), 0.7, 1e-9);
  EXPECT_NEAR(valueAt(*c, 360ms), 0.5, 1e-9);
}

TEST_F(AnimationControllerTest, RepeatWithinARangeAndAnExplicitPeriod) {
  auto c = make();
  c->repeat({.min = 0.2, .max = 0.6, .period = 40ms});
  EXPECT_NEAR(valueAt(*c, 10ms), 0.3, 1e-9);
  EXPECT_NEAR(valueAt(*c, 50ms), 0.3, 1e-9);
  c->setDuration(10s);  // an explicit period does not follow the duration
  EXPECT_NEAR(valueAt(*c, 60ms), 0.4, 1e-9);
  EXPECT_THROW(c->repeat({.min = 0.8, .max = 0.2}), std::invalid_argument);
}

TEST_F(AnimationControllerTest, ANewDurationKeepsARunningLoopGoingFromItsPresentValue) {
  auto c = make();
  auto loop = c->repeat();
  EXPECT_NEAR(valueAt(*c, 40ms), 0.4, 1e-9);
  c->setDuration(200ms);  // outside a frame: the next frame counts from 0 again
  EXPECT_NEAR(valueAt(*c, 50ms), 0.4, 1e-9);
  EXPECT_NEAR(valueAt(*c, 70ms), 0.5, 1e-9);  // now 0.05 a frame
  EXPECT_NEAR(valueAt(*c, 190ms), 0.1, 1e-9);  // wrapped at the new period
  EXPECT_FALSE(loop.isReady());  // still the same run

  c->stop();
  c->setDuration(100ms);  // nothing running: nothing starts
  advance(50ms);
  EXPECT_FALSE(c->isAnimating());
}

TEST_F(AnimationControllerTest, StopEndsTheRunKeepingValueAndStatus) {
  auto c = make();
  auto run = c->forward();
  EXPECT_NEAR(valueAt(*c, 40ms), 0.4, 1e-9);
  c->stop();
  idle();
  EXPECT_TRUE(run.isReady());
  EXPECT_EQ(c->status(), AnimationStatus::forward);
  advance(100ms);
  EXPECT_NEAR(c->value(), 0.4, 1e-9);

  // A new run replaces the old one and ends its future.
  auto first = c->forward();
  auto second = c->reverse();
  idle();
  EXPECT_TRUE(first.isReady());
  EXPECT_FALSE(second.isReady());
}

TEST_F(AnimationControllerTest, SetValueClampsStopsAndSetsTheStatus) {
  auto c = make();
  c->forward();
  advance(20ms);
  c->setValue(2.0);
  EXPECT_EQ(c->value(), 1.0);
  EXPECT_EQ(c->status(), AnimationStatus::completed);
  EXPECT_FALSE(c->isAnimating());
  c->setValue(0.5);
  EXPECT_EQ(c->status(), AnimationStatus::forward);
  c->reset();
  EXPECT_EQ(c->value(), 0.0);
  EXPECT_EQ(c->status(), AnimationStatus::dismissed);
  EXPECT_THROW(c->setValue(std::nan("")), std::invalid_argument);
}

TEST_F(AnimationControllerTest, DisabledAnimationsJumpToTheEndUnlessPreserved) {
  ScopedAnimationsDisabled disabled;
  auto c = make();
  auto done = c->forward();
  EXPECT_EQ(c->value(), 1.0);
  EXPECT_EQ(c->status(), AnimationStatus::completed);
  EXPECT_FALSE(c->isAnimating());
  idle();
  EXPECT_TRUE(done.isReady());
  c->animateBack(0.3, 1s, Curves::easeOut);
  EXPECT_EQ(c->value(), 0.3);
  EXPECT_EQ(c->status(), AnimationStatus::dismissed);
  c->fling(-5.0);
  EXPECT_EQ(c->value(), 0.0);

  // Loops are the views' business: they still run.
  c->repeat();
  EXPECT_TRUE(c->isAnimating());
  c->stop();

  auto spinner = make({.duration = 100ms, .behavior = AnimationBehavior::preserve});
  spinner->forward();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_NEAR(valueAt(*spinner, 50ms), 0.5, 1e-9);  // no time has passed before: its first frame is at 0
}

TEST_F(AnimationControllerTest, FlingSpringsToTheBoundInEitherDirection) {
  auto c = make();
  c->setValue(0.5);
  auto done = c->fling(2.0);
  EXPECT_TRUE(c->isAnimating());
  EXPECT_TRUE(executor.advanceUntil([&] { return done.isReady(); }, 2s));
  EXPECT_EQ(c->value(), 1.0);
  EXPECT_EQ(c->status(), AnimationStatus::completed);

  done = c->fling(-1.0);
  advance(20ms);
  EXPECT_LT(c->value(), 1.0);
  EXPECT_LT(c->velocity(), 0.0);
  EXPECT_TRUE(executor.advanceUntil([&] { return done.isReady(); }, 2s));
  EXPECT_EQ(c->value(), 0.0);
  EXPECT_EQ(c->status(), AnimationStatus::dismissed);

  auto unbounded = make({.lowerBound = -AnimationController::kUnbounded, .upperBound = AnimationController::kUnbounded});
  EXPECT_THROW(unbounded->fling(1.0), async::StateError);
}

TEST_F(AnimationControllerTest, MisuseIsRefused) {
  auto noDuration = make({});
  EXPECT_THROW(noDuration->forward(), async::StateError);
  EXPECT_THROW(noDuration->repeat(), async::StateError);
  EXPECT_NO_THROW(noDuration->animateTo(0.5, 100ms));
  EXPECT_THROW(AnimationController(vsync, {.lowerBound = 1.0, .upperBound = 0.0}), std::invalid_argument);

  auto c = make();
  auto run = c->forward();
  c->dispose();
  idle();
  EXPECT_TRUE(run.isReady());  // disposing ends the run
  EXPECT_THROW(c->forward(), async::StateError);
  advance(100ms);  // no ticks reach a disposed controller
  EXPECT_EQ(frames.transientCallbackCount(), 0u);
}

TEST_F(AnimationControllerTest, ListenersMayRemoveThemselvesAndOthersDuringNotification) {
  auto c = make();
  int first = 0, second = 0, third = 0;
  AnimationController::ListenerId secondId = 0, firstId = 0;
  firstId = c->addListener([&] {
    ++first;
    c->removeListener(firstId);
    c->removeListener(secondId);
  });
  secondId = c->addListener([&] { ++second; });
  c->addListener([&] { ++third; });
  c->setValue(0.1);
  c->setValue(0.2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 2);
}

TEST_F(AnimationControllerTest, AThrowingListenerIsReportedAndTheOthersStillHear) {
  auto c = make();
  int heard = 0;
  c->addListener([] { throw std::runtime_error("view broke"); });
  c->addListener([&] { ++heard; });
  c->forward();
  advance(20ms);
  EXPECT_EQ(heard, 3);
  ASSERT_FALSE(unhandled.empty());
  EXPECT_EQ(unhandled.front(), "std::runtime_error in animation listener");
}

TEST_F(AnimationControllerTest, ATickerStartedInsideAFrameGivesNoJump) {
  auto c = make();
  frames.addPostFrameCallback([&](MonoTime) {});
  frames.addPersistentFrameCallback([&](MonoTime) {
    if (frames.frameCount() == 1) c->forward();  // started while building the first frame
  });
  frames.scheduleFrame();
  idle();
  EXPECT_EQ(c->value(), 0.0);
  EXPECT_NEAR(valueAt(*c, 10ms), 0.1, 1e-9);
}

}  // namespace
}  // namespace korvel::toolkit::ui
