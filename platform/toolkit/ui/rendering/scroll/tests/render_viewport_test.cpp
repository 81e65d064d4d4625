// RenderSingleChildViewport: the scroll range it reports, where it paints and hit-tests
// its child for an offset, and its clip.

#include "platform/toolkit/ui/rendering/scroll/render_viewport.h"

#include <gtest/gtest.h>

#include "platform/toolkit/ui/rendering/layout/multi_child/render_list_body.h"
#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;

// An offset that records what the viewport reports.
class RecordingOffset final : public ViewportOffset {
 public:
  double value = 0;
  double viewport = -1, minExtent = -1, maxExtent = -1;
  double pixels() const override { return value; }
  bool applyViewportDimension(double d) override { return viewport = d, true; }
  bool applyContentDimensions(double lo, double hi) override { return minExtent = lo, maxExtent = hi, true; }
  void moveTo(double v) {
    value = v;
    notifyListeners();
  }
};

TEST(RenderViewportTest, ReportsItsExtentAndTheScrollRange) {
  auto offset = std::make_shared<RecordingOffset>();
  auto viewport = std::make_shared<RenderSingleChildViewport>(AxisDirection::down, offset);
  auto child = leaf(50, 1000);
  viewport->setChild(child);
  viewport->layout(BoxConstraints::tight({200, 300}), true);
  EXPECT_EQ(child->size(), Size(200, 1000)) << "the cross axis follows the viewport";
  EXPECT_DOUBLE_EQ(offset->viewport, 300);
  EXPECT_DOUBLE_EQ(offset->minExtent, 0);
  EXPECT_DOUBLE_EQ(offset->maxExtent, 700);

  // A short child: nothing to scroll, and the viewport shrinks to it when it may.
  viewport->setChild(leaf(50, 100));
  viewport->layout(BoxConstraints::loose({200, 300}), true);
  EXPECT_EQ(viewport->size(), Size(50, 100));
  EXPECT_DOUBLE_EQ(offset->maxExtent, 0);
}

struct PlacementCase {
  AxisDirection direction;
  Offset childTopLeft;  // for pixels 100, child 1000 long, viewport 300
};

class RenderViewportPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(RenderViewportPlacementTest, PlacesTheChildForThePixelsAndHitTestsIt) {
  const auto& c = GetParam();
  auto offset = std::make_shared<RecordingOffset>();
  offset->value = 100;
  auto viewport = std::make_shared<RenderSingleChildViewport>(c.direction, offset);
  const bool vertical = axisDirectionToAxis(c.direction) == Axis::vertical;
  auto child = vertical ? leaf(300, 1000) : leaf(1000, 300);
  viewport->setChild(child);
  viewport->layout(BoxConstraints::tight({300, 300}), true);
  EXPECT_EQ(child->localToGlobal({0, 0}), c.childTopLeft);

  BoxHitTestResult inside;
  EXPECT_TRUE(viewport->hitTest(inside, {150, 150}));
  ASSERT_FALSE(inside.renderPath().empty());
  EXPECT_EQ(inside.renderPath().front().get(), child.get());
  BoxHitTestResult outside;
  EXPECT_FALSE(viewport->hitTest(outside, {150, 350})) << "the clipped-off part takes no hits";
  EXPECT_TRUE(viewport->describeApproximatePaintClip(*child).has_value());
}

INSTANTIATE_TEST_SUITE_P(Directions, RenderViewportPlacementTest,
                         ::testing::Values(PlacementCase{AxisDirection::down, {0, -100}},
                                           PlacementCase{AxisDirection::right, {-100, 0}},
                                           PlacementCase{AxisDirection::up, {0, -600}},
                                           PlacementCase{AxisDirection::left, {-600, 0}}));

TEST(RenderViewportTest, PaintsTheScrolledWindowClipped) {
  auto offset = std::make_shared<RecordingOffset>();
  auto viewport = std::make_shared<RenderSingleChildViewport>(AxisDirection::down, offset);
  auto column = std::make_shared<RenderListBody>(Axis::vertical, false);
  column->add(leaf(10, 100, Color(0xFFFF0000)));
  column->add(leaf(10, 100, Color(0xFF0000FF)));
  viewport->setChild(column);
  viewport->layout(BoxConstraints::tight({50, 100}), true);
  QImage top = layout_testing::paintToImage(*viewport, {50, 150});
  EXPECT_EQ(top.pixel(25, 50), 0xFFFF0000);
  EXPECT_EQ(top.pixel(25, 120), 0xFFFFFFFF) << "clipped below the viewport";
  offset->moveTo(100);
  QImage scrolled = layout_testing::paintToImage(*viewport, {50, 150});
  EXPECT_EQ(scrolled.pixel(25, 50), 0xFF0000FF);
  EXPECT_EQ(scrolled.pixel(25, 120), 0xFFFFFFFF);
}

}  // namespace
}  // namespace korvel::toolkit::ui
