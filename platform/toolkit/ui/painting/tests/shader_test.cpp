#include "platform/toolkit/ui/painting/shader.h"

#include "platform/toolkit/ui/painting/render_target.h"
#include "platform/toolkit/ui/painting/tests/paint_test_support.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>

namespace korvel::toolkit::ui {
namespace {

using testing::colorNear;

constexpr Color kRed(0xFFFF0000);
constexpr Color kBlue(0xFF0000FF);

Paint shaded(ShaderRef shader) {
  Paint p;
  p.shader = std::move(shader);
  return p;
}

TEST(ShaderTest, LinearGradientHasItsColoursAtTheEnds) {
  RenderTarget target({100, 10});
  target.canvas().drawRect(Rect::fromLTWH(0, 0, 100, 10),
                           shaded(GradientShader::linear({0, 0}, {100, 0}, {{kRed, kBlue}, {}})));
  EXPECT_TRUE(colorNear(target.pixel({0.5, 5}), kRed, 4));
  EXPECT_TRUE(colorNear(target.pixel({99.5, 5}), kBlue, 4));
  EXPECT_TRUE(colorNear(target.pixel({50, 5}), Color(0xFF7F0080), 4));
}

TEST(ShaderTest, TileModesBeyondTheSpan) {
  struct Case {
    TileMode mode;
    Color at75;  // the line covers 0..50; x = 75 is halfway into the second span
  };
  const Color mid(0xFF7F0080);
  for (const Case& c : {Case{TileMode::clamp, kBlue}, Case{TileMode::repeated, mid}, Case{TileMode::mirror, mid},
                        Case{TileMode::decal, Color()}}) {
    RenderTarget target({100, 4});
    target.canvas().drawRect(Rect::fromLTWH(0, 0, 100, 4),
                             shaded(GradientShader::linear({0, 0}, {50, 0}, {{kRed, kBlue}, {}}, c.mode)));
    EXPECT_TRUE(colorNear(target.pixel({75, 2}), c.at75, 6)) << int(c.mode);
    EXPECT_TRUE(colorNear(target.pixel({25, 2}), mid, 6)) << int(c.mode);
  }
}

TEST(ShaderTest, RadialGradientFromCentreToRim) {
  RenderTarget target({100, 100});
  target.canvas().drawRect(Rect::fromLTWH(0, 0, 100, 100),
                           shaded(GradientShader::radial({50, 50}, 50, {{kRed, kBlue}, {0.0, 1.0}})));
  EXPECT_TRUE(colorNear(target.pixel({50, 50}), kRed, 6));
  EXPECT_TRUE(colorNear(target.pixel({99.5, 50}), kBlue, 6));
  EXPECT_TRUE(colorNear(target.pixel({1, 1}), kBlue, 2)) << "clamped beyond the radius";
}

TEST(ShaderTest, SweepGradientRunsClockwiseFromThreeOClock) {
  RenderTarget target({100, 100});
  target.canvas().drawRect(Rect::fromLTWH(0, 0, 100, 100),
                           shaded(GradientShader::sweep({50, 50}, {{kRed, kBlue}, {}})));
  // A quarter turn clockwise (6 o'clock) is a quarter of the way from red to blue.
  EXPECT_TRUE(colorNear(target.pixel({50, 95}), Color::lerp(kRed, kBlue, 0.25), 10));
  EXPECT_TRUE(colorNear(target.pixel({5, 50}), Color::lerp(kRed, kBlue, 0.5), 10));
  EXPECT_TRUE(colorNear(target.pixel({50, 5}), Color::lerp(kRed, kBlue, 0.75), 10));
  // Just below and above 3 o'clock lie the two ends.
  EXPECT_TRUE(colorNear(target.pixel({95, 52}), kRed, 16));
  EXPECT_TRUE(colorNear(target.pixel({95, 47}), kBlue, 16));
}

TEST(ShaderTest, PaintAlphaScalesTheShader) {
  RenderTarget target({10, 10});
  Paint p = shaded(GradientShader::linear({0, 0}, {10, 0}, {{kRed, kRed}, {}}));
  p.color = Color(0x80000000);
  target.canvas().drawRect(Rect::fromLTWH(0, 0, 10, 10), p);
  EXPECT_NEAR(target.pixel({5, 5}).alpha(), 128, 2);
}

TEST(GradientStopsTest, ValidatesAndSamples) {
  EXPECT_THROW((GradientStops{{kRed}, {}}.resolvedStops()), std::invalid_argument);
  EXPECT_THROW((GradientStops{{kRed, kBlue}, {0.0}}.resolvedStops()), std::invalid_argument);
  const GradientStops g{{kRed, kRed, kBlue}, {0.0, 0.5, 1.0}};
  EXPECT_EQ(g.colorAt(0.25, TileMode::clamp), kRed);
  EXPECT_EQ(g.colorAt(1.0, TileMode::clamp), kBlue);
  EXPECT_EQ(g.colorAt(1.5, TileMode::decal), Color());
  EXPECT_EQ(g.colorAt(1.25, TileMode::repeated), kRed);
  EXPECT_EQ(g.colorAt(1.25, TileMode::mirror), Color::lerp(kRed, kBlue, 0.5));
}

}  // namespace
}  // namespace korvel::toolkit::ui
