// RenderOpacity: nothing painted at 0, a blend in between, hit testing unchanged.

#include "platform/toolkit/ui/rendering/effects/render_opacity.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;

TEST(RenderOpacityTest, ZeroPaintsNothingButStillTakesHits) {
  auto child = leaf(20, 20, Color(0xFF000000));
  auto opacity = std::make_shared<RenderOpacity>(0.0);
  opacity->setChild(child);
  opacity->layout(BoxConstraints::loose({50, 50}), true);
  const QImage image = layout_testing::paintToImage(*opacity, {20, 20});
  EXPECT_EQ(child->paints, 0);
  for (int y = 0; y < 20; y += 5) {
    for (int x = 0; x < 20; x += 5) EXPECT_EQ(layout_testing::pixel(image, x, y), Color(0xFFFFFFFF));
  }
  EXPECT_FALSE(opacity->paintsChild(*child));
  EXPECT_TRUE(layout_testing::hits(*opacity, {10, 10}, *child)) << "an invisible child still takes taps";
}

TEST(RenderOpacityTest, BlendsInBetweenAndPaintsDirectlyWhenOpaque) {
  struct Case {
    double opacity;
    int expectedGrey;
  };
  for (const Case c : {Case{1.0, 0}, Case{0.5, 127}, Case{0.25, 191}}) {
    auto child = leaf(20, 20, Color(0xFF000000));
    auto opacity = std::make_shared<RenderOpacity>(c.opacity);
    opacity->setChild(child);
    opacity->layout(BoxConstraints::loose({50, 50}), true);
    const Color p = layout_testing::pixel(layout_testing::paintToImage(*opacity, {20, 20}), 10, 10);
    EXPECT_NEAR(p.red(), c.expectedGrey, 2) << c.opacity;
    EXPECT_TRUE(opacity->paintsChild(*child));
    EXPECT_EQ(child->paints, 1);
  }
}

TEST(RenderOpacityTest, ValuesAreClampedAndChangesRepaint) {
  auto opacity = std::make_shared<RenderOpacity>(2.0);
  EXPECT_EQ(opacity->opacity(), 1.0);
  EXPECT_EQ(opacity->alpha(), 255);
  opacity->setOpacity(-1);
  EXPECT_EQ(opacity->alpha(), 0);
  EXPECT_TRUE(opacity->needsPaint());
}

}  // namespace
}  // namespace korvel::toolkit::ui
