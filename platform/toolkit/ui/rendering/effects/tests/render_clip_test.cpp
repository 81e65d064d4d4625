// The clip boxes: painting inside the shape, hits inside the shape only, custom clippers
// and when they reclip.

#include "platform/toolkit/ui/rendering/effects/render_clip.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;

TEST(RenderClipTest, RoundedClipCutsCornersForPaintAndHits) {
  auto child = leaf(40, 40, Color(0xFF0000FF));
  auto clip = std::make_shared<RenderClipRRect>(BorderRadius::circular(20));
  clip->setChild(child);
  clip->layout(BoxConstraints::loose({100, 100}), true);
  const QImage image = layout_testing::paintToImage(*clip, {40, 40});
  EXPECT_EQ(layout_testing::pixel(image, 20, 20), Color(0xFF0000FF));
  EXPECT_EQ(layout_testing::pixel(image, 1, 1), Color(0xFFFFFFFF));
  EXPECT_TRUE(layout_testing::hits(*clip, {20, 20}, *child));
  EXPECT_FALSE(layout_testing::hits(*clip, {1, 1}, *child));
  EXPECT_EQ(clip->describeApproximatePaintClip(*child), Rect::fromLTWH(0, 0, 40, 40));

  clip->setClipBehavior(Clip::none);
  EXPECT_TRUE(layout_testing::hits(*clip, {1, 1}, *child));
}

TEST(RenderClipTest, OvalHitsFollowTheEllipse) {
  auto child = leaf(80, 40);
  auto clip = std::make_shared<RenderClipOval>();
  clip->setChild(child);
  clip->layout(BoxConstraints::loose({100, 100}), true);
  EXPECT_TRUE(layout_testing::hits(*clip, {75, 20}, *child));
  EXPECT_FALSE(layout_testing::hits(*clip, {75, 5}, *child));
}

class HalfClipper final : public CustomClipper<Rect> {
 public:
  explicit HalfClipper(int version) : version(version) {}
  Rect getClip(Size size) const override {
    ++calls;
    return Rect::fromLTWH(0, 0, size.width / 2, size.height);
  }
  bool shouldReclip(const CustomClipper<Rect>& old) const override {
    return static_cast<const HalfClipper&>(old).version != version;
  }
  int version;
  mutable int calls = 0;
};

TEST(RenderClipTest, CustomClipperReclipsOnlyWhenItSaysSo) {
  auto child = leaf(40, 10, Color(0xFFFF0000));
  auto first = std::make_shared<HalfClipper>(1);
  auto clip = std::make_shared<RenderClipRect>(first);
  clip->setChild(child);
  clip->layout(BoxConstraints::loose({100, 100}), true);
  const QImage image = layout_testing::paintToImage(*clip, {40, 10});
  EXPECT_EQ(layout_testing::pixel(image, 10, 5), Color(0xFFFF0000));
  EXPECT_EQ(layout_testing::pixel(image, 30, 5), Color(0xFFFFFFFF));
  EXPECT_FALSE(layout_testing::hits(*clip, {30, 5}, *child));
  EXPECT_EQ(first->calls, 1);

  auto same = std::make_shared<HalfClipper>(1);
  clip->setClipper(same);
  EXPECT_FALSE(clip->needsPaint());
  auto changed = std::make_shared<HalfClipper>(2);
  clip->setClipper(changed);
  EXPECT_TRUE(clip->needsPaint());
  clip->clip();
  EXPECT_EQ(changed->calls, 1);
}

}  // namespace
}  // namespace korvel::toolkit::ui
