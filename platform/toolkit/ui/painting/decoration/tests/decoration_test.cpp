#include "platform/toolkit/ui/painting/decoration/box_decoration.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration_painter.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/painting/render_target.h"
#include "platform/toolkit/ui/painting/tests/paint_test_support.h"

#include <gtest/gtest.h>

namespace korvel::toolkit::ui {
namespace {

using testing::colorNear;

constexpr Color kGreen(0xFF3DDC84);
constexpr Color kWhite(0xFFFFFFFF);

void paintDecoration(RenderTarget& target, const BoxDecoration& decoration, const Rect& rect,
                     TextDirection direction = TextDirection::ltr) {
  BoxDecorationPainter painter(decoration);
  painter.paint(target.canvas(), rect, direction);
}

TEST(BoxDecorationTest, ShadowSpreadsBeyondTheBoxAndFollowsItsOffset) {
  RenderTarget target({100, 100});
  BoxDecoration d;
  d.color = kWhite;
  d.boxShadow = {{.color = Color(0xFF000000), .offset = {0, 10}, .blurRadius = 0, .spreadRadius = 5}};
  paintDecoration(target, d, Rect::fromLTWH(30, 30, 40, 40));
  EXPECT_EQ(target.pixel({50, 50}), kWhite);
  EXPECT_EQ(target.pixel({50, 82}), Color(0xFF000000)) << "offset 10 plus spread 5 below";
  EXPECT_EQ(target.pixel({50, 27}), Color()) << "above: the offset outweighs the spread";
  EXPECT_EQ(target.pixel({27, 50}), Color(0xFF000000)) << "spread to the side";

  // A blurred shadow fades out past its spread.
  RenderTarget blurred({100, 100});
  d.boxShadow = {{.color = Color(0xFF000000), .blurRadius = 10}};
  paintDecoration(blurred, d, Rect::fromLTWH(30, 30, 40, 40));
  const int near = blurred.pixel({28, 50}).alpha();
  const int far = blurred.pixel({20, 50}).alpha();
  EXPECT_GT(near, far);
  EXPECT_GT(far, 0);
  EXPECT_EQ(blurred.pixel({5, 50}).alpha(), 0);
}

TEST(BoxDecorationTest, CircleWithGradientAndBorder) {
  RenderTarget target({100, 100});
  BoxDecoration d;
  d.shape = BoxShape::circle;
  d.gradient = LinearGradient{.begin = Alignment::topCenter, .end = Alignment::bottomCenter,
                              .colors = {Color(0xFFFF0000), Color(0xFF0000FF)}};
  d.border = Border::all({.color = kGreen, .width = 4});
  paintDecoration(target, d, Rect::fromLTWH(0, 0, 100, 100));
  EXPECT_EQ(target.pixel({2, 2}), Color()) << "outside the circle";
  EXPECT_TRUE(colorNear(target.pixel({50, 6}), Color(0xFFF0000F), 12)) << "gradient top, inside the border";
  EXPECT_TRUE(colorNear(target.pixel({50, 94}), Color(0xFF0F00F0), 12));
  EXPECT_TRUE(colorNear(target.pixel({50, 1.5}), kGreen, 2)) << "inside-aligned border";
  EXPECT_TRUE(colorNear(target.pixel({98.5, 50}), kGreen, 2));
}

TEST(BoxDecorationTest, DirectionalRadiusResolvesByTextDirection) {
  BoxDecoration d;
  d.color = kWhite;
  d.borderRadius = BorderRadiusDirectional::only({.topStart = Radius::circular(20)});
  for (TextDirection dir : {TextDirection::ltr, TextDirection::rtl}) {
    RenderTarget target({40, 40});
    paintDecoration(target, d, Rect::fromLTWH(0, 0, 40, 40), dir);
    const bool rtl = dir == TextDirection::rtl;
    EXPECT_EQ(target.pixel({1, 1}).alpha(), rtl ? 255 : 0);
    EXPECT_EQ(target.pixel({38.5, 1}).alpha(), rtl ? 0 : 255);
    EXPECT_TRUE(d.hitTest({40, 40}, {1, 1}, dir) == rtl);
  }
}

TEST(BoxDecorationTest, SidesOfDifferentColours) {
  RenderTarget target({40, 40});
  BoxDecoration d;
  d.border = Border{.top = {.color = Color(0xFFFF0000), .width = 4}, .bottom = {.color = Color(0xFF0000FF), .width = 4}};
  paintDecoration(target, d, Rect::fromLTWH(0, 0, 40, 40));
  EXPECT_EQ(target.pixel({20, 1}), Color(0xFFFF0000));
  EXPECT_EQ(target.pixel({20, 38.5}), Color(0xFF0000FF));
  EXPECT_EQ(target.pixel({1, 20}).alpha(), 0) << "no left side";
  EXPECT_EQ(target.pixel({20, 20}).alpha(), 0);
  EXPECT_EQ(d.padding(), EdgeInsets(0, 4, 0, 4));
}

TEST(BoxDecorationTest, LerpBlendsColoursAndFadesShadows) {
  BoxDecoration on;
  on.shape = BoxShape::circle;
  on.gradient = RadialGradient{.colors = {kGreen.withOpacity(0.2), kGreen.withOpacity(0.05)}};
  on.boxShadow = {{.color = kGreen.withOpacity(0.38), .blurRadius = 40, .spreadRadius = 4}};
  BoxDecoration off;
  off.shape = BoxShape::circle;
  const BoxDecoration half = BoxDecoration::lerp(on, off, 0.5);
  ASSERT_EQ(half.boxShadow.size(), 1u);
  EXPECT_EQ(half.boxShadow[0].blurRadius, 40) << "keeps its shape";
  EXPECT_NEAR(half.boxShadow[0].color.alpha(), kGreen.withOpacity(0.19).alpha(), 1);
  ASSERT_TRUE(half.gradient.has_value());
  const auto& g = std::get<RadialGradient>(*half.gradient);
  EXPECT_NEAR(g.colors[0].alpha(), kGreen.withOpacity(0.1).alpha(), 1);
  EXPECT_EQ(BoxDecoration::lerp(on, off, 0.0), on);
  EXPECT_EQ(BoxDecoration::lerp(on, off, 1.0), off);
}

TEST(GradientTest, DecorationGradientsResolveInTheRect) {
  // The same linear gradient placed in two rects: its ends follow the rect.
  const Gradient g = LinearGradient{.colors = {Color(0xFFFF0000), Color(0xFF0000FF)}};
  RenderTarget target({100, 10});
  Paint p;
  p.shader = createShader(g, Rect::fromLTWH(50, 0, 50, 10));
  target.canvas().drawRect(Rect::fromLTWH(0, 0, 100, 10), p);
  EXPECT_TRUE(colorNear(target.pixel({10, 5}), Color(0xFFFF0000), 3)) << "clamped before the rect";
  EXPECT_TRUE(colorNear(target.pixel({75, 5}), Color(0xFF7F0080), 4));

  // In right-to-left text a directional begin starts at the right.
  const Gradient directional = LinearGradient{.begin = AlignmentDirectional::centerStart,
                                              .end = AlignmentDirectional::centerEnd,
                                              .colors = {Color(0xFFFF0000), Color(0xFF0000FF)}};
  RenderTarget rtl({100, 10});
  Paint q;
  q.shader = createShader(directional, Rect::fromLTWH(0, 0, 100, 10), TextDirection::rtl);
  rtl.canvas().drawRect(Rect::fromLTWH(0, 0, 100, 10), q);
  EXPECT_TRUE(colorNear(rtl.pixel({99.5, 5}), Color(0xFFFF0000), 4));
}

}  // namespace
}  // namespace korvel::toolkit::ui
