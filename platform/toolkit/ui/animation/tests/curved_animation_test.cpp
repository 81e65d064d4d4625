#include "platform/toolkit/ui/animation/curved_animation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/animation/reverse_animation.h"
#include "platform/toolkit/ui/animation/tween.h"
#include "platform/toolkit/ui/scheduler/tests/frame_fixture.h"

namespace korvel::toolkit::ui {
namespace {

using namespace std::chrono_literals;
using testing::FrameTest;

class CurvedAnimationTest : public FrameTest {
 protected:
  std::shared_ptr<AnimationController> controller =
      std::make_shared<AnimationController>(vsync, AnimationControllerOptions{.duration = 100ms});
};

TEST_F(CurvedAnimationTest, UsesTheReverseCurveForAWholeRunThatBeganInReverse) {
  CurvedAnimation curved(controller, Curves::easeIn, Curves::easeOut);
  controller->forward();
  advance(30ms);
  EXPECT_NEAR(curved.value(), Curves::easeIn->transform(0.3), 1e-9);
  advance(70ms);
  EXPECT_EQ(curved.value(), 1.0);

  controller->reverse();  // first frame at 110 ms
  advance(40ms);          // 0.7 on the way back
  EXPECT_NEAR(curved.value(), Curves::easeOut->transform(0.7), 1e-9);
  // Turning round mid-run keeps the curve of the run until it stops.
  controller->forward();
  advance(20ms);
  EXPECT_NEAR(curved.value(), Curves::easeOut->transform(0.8), 1e-9);
}

TEST_F(CurvedAnimationTest, ListenersAndStatusComeFromTheParent) {
  auto curved = std::make_shared<CurvedAnimation>(controller, Curves::fastOutSlowIn);
  auto reversed = std::make_shared<ReverseAnimation>(curved);
  std::vector<AnimationStatus> seen;
  int values = 0;
  reversed->addStatusListener([&](AnimationStatus s) { seen.push_back(s); });
  const auto id = reversed->addListener([&] { ++values; });

  controller->forward();
  advance(50ms);
  EXPECT_NEAR(reversed->value(), 1.0 - 0.775561, 1e-6);
  EXPECT_EQ(reversed->status(), AnimationStatus::reverse);
  advance(50ms);
  EXPECT_EQ(seen, (std::vector{AnimationStatus::reverse, AnimationStatus::dismissed}));
  EXPECT_EQ(values, 11);

  reversed->removeListener(id);
  controller->setValue(0.3);
  EXPECT_EQ(values, 11);

  auto tweened = ColorTween(Color(0xFF000000), Color(0xFF0000FF)).animate(curved);
  controller->setValue(1.0);
  EXPECT_EQ(tweened->value(), Color(0xFF0000FF));
}

}  // namespace
}  // namespace korvel::toolkit::ui
