// The TV backdrop: its layer's colour toggle, the empty rectangle that records no picture,
// and the layer's release when the box leaves the tree.

#include "app/widgets/tv/tv_full_frame_backdrop.h"

#include <gtest/gtest.h>

#include "platform/toolkit/ui/rendering/paint_tally.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app::detail {
namespace {

using namespace toolkit::ui;

class TvFullFrameBackdropTest : public ::testing::Test {
 protected:
  RenderTvFullFrameBackdrop& box() {
    return static_cast<RenderTvFullFrameBackdrop&>(tester.renderObject(find::byType<TvFullFrameBackdrop>()));
  }
  Color pixel(int x, int y) { return Color(tester.view().frame().pixel(x, y)); }

  WidgetTester tester;
};

TEST_F(TvFullFrameBackdropTest, AFreshLayerStartsOnAndEveryCompositionFlipsTheColour) {
  tester.pumpWidget(TvFullFrameBackdrop::create({.child = Center::create({.child = SizedBox::square(10)})}));
  ASSERT_TRUE(box().layer());
  EXPECT_EQ(box().layer()->rect(), Rect::fromLTWH(0, 0, 400, 720)) << "sized like its child, which fills the view";
  EXPECT_EQ(pixel(2, 2), TvFullFrameBackdrop::kOnColor);
  const std::shared_ptr<TvFullFrameLayer> first = box().layer();
  std::vector<Color> seen;
  for (std::uint32_t shade : {0xFF336699u, 0xFF336698u, 0xFF336697u}) {
    tester.pumpWidget(TvFullFrameBackdrop::create(
        {.child = Center::create({.child = ColoredBox::create({.color = Color(shade), .child = SizedBox::square(10)})})}));
    seen.push_back(pixel(2, 2));
  }
  EXPECT_EQ(box().layer(), first) << "the same rectangle keeps its layer";
  EXPECT_EQ(seen, (std::vector<Color>{TvFullFrameBackdrop::kOffColor, TvFullFrameBackdrop::kOnColor,
                                      TvFullFrameBackdrop::kOffColor}));
}

TEST_F(TvFullFrameBackdropTest, AnotherRectangleGetsANewLayerThatStartsOnAgain) {
  tester.pumpWidget(Align::create({.alignment = Alignment::topLeft,
                                   .child = TvFullFrameBackdrop::create({.child = SizedBox::square(100)})}));
  const std::shared_ptr<TvFullFrameLayer> small = box().layer();
  tester.pumpWidget(Align::create({.alignment = Alignment::topLeft,
                                   .child = TvFullFrameBackdrop::create({.child = SizedBox::square(200)})}));
  ASSERT_NE(box().layer(), small);
  EXPECT_EQ(box().layer()->rect(), Rect::fromLTWH(0, 0, 200, 200));
  EXPECT_EQ(box().layer()->pictures(), 1u);
  EXPECT_EQ(pixel(150, 150), TvFullFrameBackdrop::kOnColor);
}

TEST_F(TvFullFrameBackdropTest, ZeroHeightRecordsNoPictureButPaintsTheChild) {
  PaintTally tally;
  tester.pumpWidget(Column::create({.children = {TvFullFrameBackdrop::create(
                                        {.child = SizedBox::create({.width = 400, .height = 0,
                                                                    .child = ColoredBox::create({.color = Color(0xFF00FF00)})})})}}));
  ASSERT_TRUE(box().layer());
  EXPECT_EQ(box().layer()->pictures(), 0u);
  EXPECT_FALSE(box().layer()->toggle()) << "no flip without a picture";
  RenderObject& child = tester.renderObject(find::byType<ColoredBox>());
  EXPECT_GE(tally.paints(child), 1u) << "the child is painted all the same";
}

TEST_F(TvFullFrameBackdropTest, TheLayerIsReleasedWhenTheBoxLeaves) {
  tester.pumpWidget(TvFullFrameBackdrop::create({.child = SizedBox::expand()}));
  std::weak_ptr<TvFullFrameLayer> layer = box().layer();
  ASSERT_FALSE(layer.expired());
  tester.pumpWidget(SizedBox::expand());
  EXPECT_TRUE(layer.expired());
}

}  // namespace
}  // namespace korvel::app::detail
