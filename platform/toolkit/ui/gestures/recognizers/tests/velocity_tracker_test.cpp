#include "platform/toolkit/ui/gestures/recognizers/velocity_tracker.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;

class VelocityTrackerTest : public ::testing::Test {
 protected:
  // Samples every `every` from t0 with position(t) in seconds.
  template <class F>
  void sample(int count, time::Duration every, F position) {
    for (int i = 0; i < count; ++i) {
      const time::Duration at = every * i;
      tracker.addPosition(t0 + at, position(std::chrono::duration<double>(at).count()));
    }
  }

  time::MonoTime t0 = time::MonoTime(1h);
  VelocityTracker tracker;
};

TEST_F(VelocityTrackerTest, ConstantSpeedIsMeasuredExactly) {
  sample(30, 8ms, [](double t) { return Offset(300 * t, -1200 * t); });
  const auto estimate = tracker.getVelocityEstimate();
  ASSERT_TRUE(estimate.has_value());
  EXPECT_NEAR(estimate->pixelsPerSecond.dx, 300, 0.01);
  EXPECT_NEAR(estimate->pixelsPerSecond.dy, -1200, 0.01);
  EXPECT_NEAR(estimate->confidence, 1.0, 1e-6);
  // Only the last 100 ms count: 13 samples 8 ms apart span 96 ms.
  EXPECT_EQ(estimate->duration, 96ms);
  EXPECT_NEAR(estimate->offset.dy, -1200 * 0.096, 1e-6);
}

TEST_F(VelocityTrackerTest, AcceleratingMotionGivesTheSpeedAtTheNewestSample) {
  // x = 2000·t²: the speed at t is 4000·t; the newest sample is at 0.152 s.
  sample(20, 8ms, [](double t) { return Offset(2000 * t * t, 0); });
  EXPECT_NEAR(tracker.getVelocity().pixelsPerSecond.dx, 4000 * 0.152, 0.01);
}

TEST_F(VelocityTrackerTest, PausesAndTooFewSamplesGiveNoSpeed) {
  EXPECT_FALSE(tracker.getVelocityEstimate().has_value());
  tracker.addPosition(t0, {10, 10});
  EXPECT_EQ(tracker.getVelocity(), Velocity::zero());

  // Two samples: the straight line through them.
  tracker.addPosition(t0 + 10ms, {20, 10});
  EXPECT_NEAR(tracker.getVelocity().pixelsPerSecond.dx, 1000, 1e-6);

  // A lift-off 50 ms after the last movement: the pointer had stopped.
  EXPECT_EQ(tracker.getVelocity(t0 + 60ms), Velocity::zero());
  EXPECT_NEAR(tracker.getVelocity(t0 + 30ms).pixelsPerSecond.dx, 1000, 1e-6);

  // Movement after a pause is measured without the samples before it.
  tracker.addPosition(t0 + 70ms, {500, 10});
  tracker.addPosition(t0 + 80ms, {505, 10});
  EXPECT_NEAR(tracker.getVelocity().pixelsPerSecond.dx, 500, 1e-6);
}

TEST(VelocityTest, ClampMagnitudeKeepsTheDirection) {
  const Velocity fast{Offset(6000, 8000)};
  const Velocity capped = fast.clampMagnitude(50, 8000);
  EXPECT_NEAR(capped.pixelsPerSecond.dx, 4800, 1e-9);
  EXPECT_NEAR(capped.pixelsPerSecond.dy, 6400, 1e-9);
  EXPECT_EQ(Velocity{Offset(3, 4)}.clampMagnitude(50, 8000).pixelsPerSecond, Offset(30, 40));
  EXPECT_EQ(Velocity::zero().clampMagnitude(50, 8000), Velocity::zero());
}

}  // namespace
}  // namespace korvel::toolkit::ui
