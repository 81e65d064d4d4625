/*
 * Paints small scenes into a RenderTarget and compares single pixels with the expected colours.
 * The CanvasTest cases run at device-pixel ratios 1 and 2 with the same logical sample points, so
 * a scene must look alike at both. Reading a pixel ends the target's canvas, so each scene is
 * drawn before it is sampled. CanvasStateTest covers the save stack, the transform and extreme
 * sizes at ratio 1.
 */
#include "platform/toolkit/ui/painting/canvas.h"

#include "platform/toolkit/ui/painting/render_target.h"
#include "platform/toolkit/ui/painting/tests/paint_test_support.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace korvel::toolkit::ui {
namespace {

using testing::colorNear;

constexpr Color kRed(0xFFFF0000);
constexpr Color kBlue(0xFF0000FF);
constexpr Color kNone(0x00000000);

struct Sample {
  Offset at;
  Color expected;
};

// EXPECT does not stop at a failure, so one run reports every sample that is off, each with its
// position.
void expectSamples(RenderTarget& target, const std::vector<Sample>& samples, int tolerance = 2) {
  for (const Sample& s : samples) EXPECT_TRUE(colorNear(target.pixel(s.at), s.expected, tolerance)) << "at " << s.at;
}

class CanvasTest : public ::testing::TestWithParam<double> {};

TEST_P(CanvasTest, FilledCircleCoversItsInsideOnly) {
  RenderTarget target({40, 40}, GetParam());
  target.canvas().drawCircle({20, 20}, 10, Paint::fill(kRed));
  // (29, 29) lies inside the circle's bounding box but about 12.7 from its centre, so it tells a
  // circle from a square.
  expectSamples(target, {{{20, 20}, kRed}, {{12, 20}, kRed}, {{20, 31}, kNone}, {{3, 3}, kNone}, {{29, 29}, kNone}});
}

TEST_P(CanvasTest, StrokedCircleLeavesItsCentreEmpty) {
  RenderTarget target({40, 40}, GetParam());
  target.canvas().drawCircle({20, 20}, 10, Paint::stroke(kBlue, 4));
  // A width of 4 around radius 10 covers radii 8 to 12; the two blue samples lie close to radius
  // 10.
  expectSamples(target, {{{20, 20}, kNone}, {{20.2, 10.2}, kBlue}, {{30, 20.2}, kBlue}, {{20, 3}, kNone}});
}

TEST_P(CanvasTest, ClipLimitsDrawingUntilRestore) {
  RenderTarget target({40, 40}, GetParam());
  Canvas& c = target.canvas();
  c.save();
  c.clipRect(Rect::fromLTWH(10, 10, 10, 10));
  c.drawRect(Rect::fromLTWH(0, 0, 40, 40), Paint::fill(kRed));
  c.restore();
  c.drawRect(Rect::fromLTWH(30, 30, 10, 10), Paint::fill(kBlue));
  // (25, 15) is inside the red rect but outside the clip. The blue at (35, 35) shows that restore
  // lifted the clip.
  expectSamples(target, {{{15, 15}, kRed}, {{5, 5}, kNone}, {{25, 15}, kNone}, {{35, 35}, kBlue}});
}

TEST_P(CanvasTest, RoundedClipIsAntiAliasedAndRestored) {
  RenderTarget target({40, 40}, GetParam());
  Canvas& c = target.canvas();
  c.save();
  c.clipRRect(RRect::fromRectAndRadius(Rect::fromLTWH(0, 0, 40, 40), Radius::circular(20)));
  c.drawColor(kRed);
  c.restore();
  c.drawRect(Rect::fromLTWH(0, 36, 4, 4), Paint::fill(kBlue));  // after restore: not clipped
  expectSamples(target, {{{20, 20}, kRed}, {{1, 1}, kNone}, {{38.9, 1}, kNone}, {{1, 38}, kBlue}});
  // Some pixel along the top-left diagonal is partly covered: the clip is anti-aliased.
  bool partial = false;
  // The circle of radius 20 crosses the diagonal at about 5.9 logical pixels, well within the 12
  // scanned; the count grows with the ratio because devicePixel takes device coordinates.
  for (int i = 0; i < 12 * int(GetParam()); ++i) {
    const int a = target.devicePixel(i, i).alpha();
    partial |= a > 0 && a < 255;
  }
  EXPECT_TRUE(partial);
}

TEST_P(CanvasTest, RotationIsClockwise) {
  RenderTarget target({40, 40}, GetParam());
  Canvas& c = target.canvas();
  // Moving the origin first makes the bar turn about (20, 20): a local (x, y) lands on (20 - y, 20
  // + x), so the bar covers x 18 to 22 and y 22 to 37.
  c.translate(20, 20);
  c.rotate(std::numbers::pi / 2);
  // A bar along +x turns into a bar pointing down.
  c.drawRect(Rect::fromLTWH(2, -2, 15, 4), Paint::fill(kRed));
  expectSamples(target, {{{20, 30}, kRed}, {{30, 20}, kNone}, {{20, 10}, kNone}, {{10, 20}, kNone}});
  EXPECT_EQ(c.getSaveCount(), 1);
}

TEST_P(CanvasTest, SaveLayerCompositesWithItsOpacity) {
  RenderTarget target({40, 40}, GetParam());
  Canvas& c = target.canvas();
  c.drawColor(Color(0xFFFFFFFF));
  Paint half;
  half.color = Color(0x80000000);
  c.saveLayer(std::nullopt, half);
  // Two overlapping opaque rects in the layer: the overlap must not be darker.
  c.drawRect(Rect::fromLTWH(0, 0, 30, 40), Paint::fill(kBlue));
  c.drawRect(Rect::fromLTWH(10, 0, 30, 40), Paint::fill(kBlue));
  c.restore();
  // Alpha 0x80 is about 0.502, which leaves 127 (0x7F) of the white's red and green. Blending each
  // rect on its own would bring the overlap at (20, 5) down to about 63.
  const Color mixed(0xFF7F7FFF);
  expectSamples(target, {{{5, 5}, mixed}, {{20, 5}, mixed}, {{35, 5}, mixed}});
}

TEST_P(CanvasTest, ArcsStartAtTheAngleAndSweepClockwise) {
  RenderTarget target({40, 40}, GetParam());
  // A quarter pie from 3 o'clock clockwise to 6 o'clock: the lower right quadrant.
  target.canvas().drawArc(Rect::fromLTWH(0, 0, 40, 40), 0, std::numbers::pi / 2, true, Paint::fill(kRed));
  // One sample per quadrant: a counter-clockwise sweep would fill (28, 12) instead. (28, 28) also
  // needs the pie's centre, since the chord from (40, 20) to (20, 40) alone would leave it empty.
  expectSamples(target, {{{28, 28}, kRed}, {{28, 12}, kNone}, {{12, 28}, kNone}, {{12, 12}, kNone}});
}

TEST_P(CanvasTest, ColorFilterTintsTheShape) {
  RenderTarget target({20, 20}, GetParam());
  Paint tinted = Paint::fill(kRed);
  // srcIn keeps the filter's colour, scaled by the shape's alpha, so opaque red turns into opaque
  // green.
  tinted.colorFilter = ColorFilter::mode(Color(0xFF00FF00), BlendMode::srcIn);
  target.canvas().drawRect(Rect::fromLTWH(5, 5, 10, 10), tinted);
  expectSamples(target, {{{10, 10}, Color(0xFF00FF00)}, {{2, 2}, kNone}});
}

TEST_P(CanvasTest, BlurredMaskSpreadsOutwardsAndKeepsTheCentre) {
  RenderTarget target({60, 60}, GetParam());
  Paint glow = Paint::fill(kRed);
  glow.maskFilter = MaskFilter::blur(BlurStyle::normal, 3);
  target.canvas().drawRect(Rect::fromLTWH(20, 20, 20, 20), glow);
  EXPECT_TRUE(colorNear(target.pixel({30, 30}), kRed, 3));
  // Two logical pixels outside the left edge at 20. The limits are wide, asking for a partial
  // value and not for an exact blur profile.
  const Color justOutside = target.pixel({18, 30});
  EXPECT_GT(justOutside.alpha(), 40) << "the blur spreads beyond the edge";
  EXPECT_LT(justOutside.alpha(), 200);
  EXPECT_EQ(target.pixel({5, 5}).alpha(), 0);
  const Color edge = target.pixel({20.5, 30});
  EXPECT_NEAR(edge.alpha(), 128, 30) << "the edge sits at about half intensity";
}

TEST_P(CanvasTest, OuterBlurLeavesTheShapeEmpty) {
  RenderTarget target({60, 60}, GetParam());
  Paint glow = Paint::fill(kRed);
  glow.maskFilter = MaskFilter::blur(BlurStyle::outer, 3);
  target.canvas().drawRect(Rect::fromLTWH(20, 20, 20, 20), glow);
  // The normal style above leaves the centre red; here only the spread outside the shape may
  // remain.
  EXPECT_EQ(target.pixel({30, 30}).alpha(), 0);
  EXPECT_GT(target.pixel({18, 30}).alpha(), 30);
}

TEST_P(CanvasTest, BackdropBlurChangesOnlyInsideTheClip) {
  RenderTarget target({60, 40}, GetParam());
  Canvas& c = target.canvas();
  // Vertical stripes, 2 wide: blurring them gives an even mix.
  for (int x = 0; x < 60; x += 4) c.drawRect(Rect::fromLTWH(x, 0, 2, 40), Paint::fill(Color(0xFFFFFFFF)));
  c.drawRect(Rect::fromLTWH(0, 0, 60, 40), [] {
    Paint p = Paint::fill(Color(0xFF000000));
    p.blendMode = BlendMode::dstOver;  // black behind the stripes
    return p;
  }());
  c.drawBackdropBlur(Rect::fromLTWH(20, 10, 20, 20), 4, 4);
  // Both inside samples fall in the black gap from 30 to 32, so a red near 128 can only come from
  // mixing in the neighbouring white stripes.
  const Color inside = target.pixel({30, 20});
  EXPECT_NEAR(inside.red(), 128, 20) << inside;
  EXPECT_NEAR(target.pixel({31, 20}).red(), 128, 20);
  EXPECT_EQ(inside.alpha(), 255);
  // Outside the clip the stripes are untouched.
  EXPECT_EQ(target.pixel({16.5, 20}), Color(0xFFFFFFFF));
  // In the black gap from 18 to 20, just left of the blurred area; exact equality catches any blur
  // leaking over the edge.
  EXPECT_EQ(target.pixel({18.5, 20}), Color(0xFF000000));
  EXPECT_EQ(target.pixel({44.5, 5}), Color(0xFFFFFFFF));
}

TEST_P(CanvasTest, BackdropBlurSeesOpenLayers) {
  RenderTarget target({40, 40}, GetParam());
  Canvas& c = target.canvas();
  c.drawColor(Color(0xFF000000));
  c.save();
  c.clipRRect(RRect::fromRectAndRadius(Rect::fromLTWH(0, 0, 40, 40), Radius::circular(6)));
  c.drawRect(Rect::fromLTWH(0, 0, 20, 40), Paint::fill(Color(0xFFFFFFFF)));
  c.drawBackdropBlur(Rect::fromLTWH(10, 10, 20, 20), 3, 3);
  c.restore();
  // Across the white/black edge the blur mixes both: it read the clip layer's white.
  EXPECT_NEAR(target.pixel({20, 20}).red(), 128, 25);
  EXPECT_EQ(target.pixel({5, 20}), Color(0xFFFFFFFF));
}

TEST_P(CanvasTest, ShadowFallsBelowTheShape) {
  RenderTarget target({60, 60}, GetParam());
  target.canvas().drawShadow(Path::fromRect(Rect::fromLTWH(20, 10, 20, 20)), Color(0xFF000000), 8, true);
  // The shape spans y 10 to 30, so both samples are 3 away from it, one below and one above; a
  // shadow that was not shifted would give equal alphas.
  EXPECT_GT(target.pixel({30, 33}).alpha(), target.pixel({30, 7}).alpha());
}

INSTANTIATE_TEST_SUITE_P(DevicePixelRatios, CanvasTest, ::testing::Values(1.0, 2.0),
                         [](const auto& info) { return info.param == 1.0 ? std::string("x1") : std::string("x2"); });

TEST(CanvasStateTest, RestoreToCountAndFinishCloseEverything) {
  RenderTarget target({20, 20});
  Canvas& c = target.canvas();
  c.save();
  c.saveLayer(std::nullopt, Paint());
  c.clipPath(Path::fromCircle({10, 10}, 5));
  c.drawColor(kRed);
  // The count starts at 1, and save and saveLayer add one each; the clip and the fill do not
  // change it.
  EXPECT_EQ(c.getSaveCount(), 3);
  c.restoreToCount(1);
  EXPECT_EQ(c.getSaveCount(), 1);
  c.restore();  // unmatched: ignored
  c.translate(5, 0);
  EXPECT_EQ(c.getTransform().mapPoint({0, 0}), Offset(5, 0));
  c.save();
  c.skew(1, 0);  // x' = x + y
  // The skew applies before the translation already in place: (0, 10) becomes (10, 10), then moves
  // 5 to (15, 10).
  EXPECT_EQ(c.getTransform().mapPoint({0, 10}), Offset(15, 10));
  c.restore();
  // Absurdly large shapes neither overflow nor crash.
  c.save();
  c.clipRect(Rect::largest());
  Paint keep = Paint::fill(Color(0xFF000000));
  // With dst the huge blurred rect must leave no trace, so the circle painted earlier can still be
  // checked below.
  keep.blendMode = BlendMode::dst;  // leaves the pixels as they are
  keep.maskFilter = MaskFilter::blur(BlurStyle::normal, 40);
  c.drawRect(Rect::fromLTRB(-1e12, -1e12, 1e12, 1e12), keep);
  c.restore();
  EXPECT_TRUE(colorNear(target.pixel({10, 10}), kRed, 1));
  // Outside the circular clip of radius 5, so neither the red fill nor the huge rect may have
  // reached it.
  EXPECT_EQ(target.pixel({1, 1}).alpha(), 0);
}

}  // namespace
}  // namespace korvel::toolkit::ui
