#include "platform/toolkit/ui/animation/tween.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/toolkit/ui/animation/always_stopped_animation.h"
#include "platform/toolkit/ui/animation/curves/curves.h"

namespace korvel::toolkit::ui {
namespace {

TEST(TweenTest, LerpsEachValueTypeAndHitsTheEndsExactly) {
  const Tween<double> d(10.0, 20.0);
  EXPECT_DOUBLE_EQ(d.transform(0.25), 12.5);
  EXPECT_DOUBLE_EQ(d.transform(1.5), 25.0);  // overshooting curves extrapolate

  const OffsetTween offset(Offset(0, 10), Offset(100, -10));
  EXPECT_EQ(offset.transform(0.5), Offset(50, 0));

  const SizeTween size(Size(10, 20), Size(30, 60));
  EXPECT_EQ(size.transform(0.5), Size(20, 40));

  const RectTween rect(Rect::fromLTRB(0, 0, 10, 10), Rect::fromLTRB(10, 20, 30, 40));
  EXPECT_EQ(rect.transform(0.5), Rect::fromLTRB(5, 10, 20, 25));

  const ColorTween color(Color(0xFF000000), Color(0xFFFFFFFF));
  EXPECT_EQ(color.transform(0.0), Color(0xFF000000));
  EXPECT_EQ(color.transform(1.0), Color(0xFFFFFFFF));
  EXPECT_EQ(color.transform(0.5), Color::lerp(Color(0xFF000000), Color(0xFFFFFFFF), 0.5));

  // An end that a + (b − a)·t would miss by rounding is returned as given.
  const Tween<double> awkward(0.1, 0.7);
  EXPECT_EQ(awkward.transform(1.0), 0.7);
}

TEST(TweenTest, IntegerTweensRoundOrFloor) {
  const IntTween rounding(0, 10);
  EXPECT_EQ(rounding.transform(0.26), 3);
  EXPECT_EQ(rounding.transform(0.24), 2);
  const StepTween stepping(0, 10);
  EXPECT_EQ(stepping.transform(0.29), 2);
  EXPECT_EQ(stepping.transform(1.0), 10);
}

TEST(TweenTest, ChainAppliesTheCurveFirstAndAnimateFollowsTheParent) {
  const auto eased = Tween<double>(0.0, 200.0).chain(CurveTween(Curves::fastOutSlowIn));
  EXPECT_NEAR(eased.transform(0.5), 200.0 * 0.775561, 1e-4);

  auto parent = std::make_shared<AlwaysStoppedAnimation<double>>(0.25, AnimationStatus::completed);
  auto animation = Tween<Offset>(Offset(0, 0), Offset(8, 4)).animate(parent);
  EXPECT_EQ(animation->value(), Offset(2, 1));
  EXPECT_EQ(animation->status(), AnimationStatus::completed);
}

}  // namespace
}  // namespace korvel::toolkit::ui
