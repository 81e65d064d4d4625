#include "platform/toolkit/ui/animation/curves/curves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/ui/animation/curves/cubic.h"
#include "platform/toolkit/ui/animation/curves/interval.h"

namespace korvel::toolkit::ui {
namespace {

const std::vector<std::string> kAllNames = {
    "linear",        "decelerate",     "ease",           "easeIn",          "easeOut",
    "easeInOut",     "easeInSine",     "easeInQuad",     "easeInCubic",     "easeInQuart",
    "easeInQuint",   "easeInExpo",     "easeInCirc",     "easeInBack",      "easeOutSine",
    "easeOutQuad",   "easeOutCubic",   "easeOutQuart",   "easeOutQuint",    "easeOutExpo",
    "easeOutCirc",   "easeOutBack",    "easeInOutSine",  "easeInOutQuad",   "easeInOutCubic",
    "easeInOutQuart", "easeInOutQuint", "easeInOutExpo", "easeInOutCirc",   "easeInOutBack",
    "fastOutSlowIn", "fastLinearToSlowEaseIn", "linearToEaseOut", "easeInToLinear", "slowMiddle",
    "bounceIn",      "bounceOut",      "bounceInOut",    "elasticIn",       "elasticOut",
    "elasticInOut",
};

TEST(CurvesTest, EveryNamedCurveStartsAtZeroAndEndsAtOneAndClampsItsInput) {
  for (const auto& name : kAllNames) {
    SCOPED_TRACE(name);
    const CurvePtr curve = Curves::byName(name);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->transform(0.0), 0.0);
    EXPECT_EQ(curve->transform(1.0), 1.0);
    EXPECT_EQ(curve->transform(-0.5), 0.0);
    EXPECT_EQ(curve->transform(1.5), 1.0);
  }
  EXPECT_EQ(Curves::byName("easeOut"), Curves::easeOut);
  EXPECT_EQ(Curves::byName("noSuchCurve"), nullptr);
}

struct KnownPoint {
  const char* name;
  CurvePtr curve;
  double t;
  double expected;
};

TEST(CurvesTest, CubicsMatchTheirControlPointsAtKnownPoints) {
  // Expected values solved independently (Newton's method on the Bézier's x).
  const std::vector<KnownPoint> points = {
      {"easeInOut", Curves::easeInOut, 0.5, 0.5},
      {"easeInOut", Curves::easeInOut, 0.25, 0.129162},
      {"fastOutSlowIn", Curves::fastOutSlowIn, 0.25, 0.236587},
      {"fastOutSlowIn", Curves::fastOutSlowIn, 0.5, 0.775561},
      {"fastOutSlowIn", Curves::fastOutSlowIn, 0.75, 0.959368},
      {"ease", Curves::ease, 0.5, 0.802403},
      {"easeIn", Curves::easeIn, 0.5, 0.315357},
      {"easeOut", Curves::easeOut, 0.5, 0.684643},
      {"easeInOutCubic", Curves::easeInOutCubic, 0.5, 0.516875},
      {"easeOutBack", Curves::easeOutBack, 0.75, 1.075875},  // overshoots on purpose
      {"linear", Curves::linear, 0.3, 0.3},
      {"decelerate", Curves::decelerate, 0.5, 0.75},
      {"bounceOut", Curves::bounceOut, 1.0 / 2.75, 1.0},  // the first touch of the floor
      {"bounceOut", Curves::bounceOut, 0.5, 0.765625},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(p.t));
    EXPECT_NEAR(p.curve->transform(p.t), p.expected, 1e-6);
  }
}

TEST(CurvesTest, EaseCurvesWithoutOvershootRiseMonotonicallyWithinTheUnitRange) {
  for (const char* name : {"ease", "easeIn", "easeOut", "easeInOut", "fastOutSlowIn", "easeInOutCubic",
                           "easeOutCubic", "easeInCubic", "decelerate", "linearToEaseOut"}) {
    SCOPED_TRACE(name);
    const CurvePtr curve = Curves::byName(name);
    double previous = 0.0;
    for (int i = 1; i <= 100; ++i) {
      const double v = curve->transform(i / 100.0);
      EXPECT_GE(v, previous - 1e-9);
      EXPECT_LE(v, 1.0 + 1e-9);
      previous = v;
    }
  }
}

TEST(CurvesTest, ElasticAndBackCurvesLeaveTheUnitRange) {
  EXPECT_GT(Curves::elasticOut->transform(0.2), 1.0);
  EXPECT_LT(Curves::elasticIn->transform(0.8), 0.0);
  EXPECT_LT(Curves::easeInBack->transform(0.2), 0.0);
}

TEST(CurvesTest, FlippedCurveMirrorsBothAxes) {
  const CurvePtr flipped = Curves::easeIn->flipped();
  for (double t : {0.1, 0.25, 0.5, 0.9}) {
    EXPECT_NEAR(flipped->transform(t), 1.0 - Curves::easeIn->transform(1.0 - t), 1e-12);
  }
  // easeIn and easeOut are each other's mirror images.
  EXPECT_NEAR(flipped->transform(0.3), Curves::easeOut->transform(0.3), 1e-6);
}

TEST(CurvesTest, IntervalStretchesItsCurveOverPartOfTheRun) {
  const Interval interval(0.2, 0.6, Curves::linear);
  EXPECT_EQ(interval.transform(0.1), 0.0);
  EXPECT_EQ(interval.transform(0.2), 0.0);
  EXPECT_NEAR(interval.transform(0.4), 0.5, 1e-12);
  EXPECT_EQ(interval.transform(0.6), 1.0);
  EXPECT_EQ(interval.transform(0.8), 1.0);

  const Interval eased(0.5, 1.0, Curves::fastOutSlowIn);
  EXPECT_NEAR(eased.transform(0.75), 0.775561, 1e-6);

  const Interval jump(0.5, 0.5);
  EXPECT_EQ(jump.transform(0.49), 0.0);
  EXPECT_EQ(jump.transform(0.5), 1.0);

  EXPECT_THROW(Interval(0.6, 0.2), std::invalid_argument);
  EXPECT_THROW(Interval(-0.1, 0.5), std::invalid_argument);
}

TEST(CurvesTest, ThresholdAndSawTooth) {
  const Threshold threshold(0.5);
  EXPECT_EQ(threshold.transform(0.49), 0.0);
  EXPECT_EQ(threshold.transform(0.5), 1.0);
  const SawTooth saw(4);
  EXPECT_NEAR(saw.transform(0.125), 0.5, 1e-12);
  EXPECT_NEAR(saw.transform(0.3), 0.2, 1e-12);
  EXPECT_THROW(SawTooth(0), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::toolkit::ui
