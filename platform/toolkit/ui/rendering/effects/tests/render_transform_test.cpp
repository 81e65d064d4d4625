// RenderTransform, RenderRotatedBox and RenderFittedBox: painting through the transform,
// hit testing through its inverse, and mapping to view coordinates.

#include "platform/toolkit/ui/rendering/effects/render_transform.h"

#include <gmock/gmock.h>

#include <cmath>

#include "platform/toolkit/ui/rendering/pipeline_owner.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_fitted_box.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_positioned_box.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_rotated_box.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;

TEST(RenderTransformTest, HitsTheChildWhereItIsDrawn) {
  // A 100x20 bar rotated a quarter turn about its centre stands upright: x 40..60, y -40..60.
  auto bar = leaf(100, 20, Color(0xFFFF0000));
  auto rotated = std::make_shared<RenderTransform>(
      TransformSettings{.transform = Transform::rotation(M_PI / 2), .alignment = Alignment::center});
  rotated->setChild(bar);
  rotated->layout(BoxConstraints::loose({200, 200}), true);
  EXPECT_EQ(rotated->size(), Size(100, 20)) << "layout is not affected";
  EXPECT_TRUE(layout_testing::hits(*rotated, {50, 50}, *bar)) << "below the untransformed box, inside the drawing";
  EXPECT_FALSE(layout_testing::hits(*rotated, {90, 10}, *bar)) << "inside the untransformed box only";
  const auto path = layout_testing::hitPath(*rotated, {50, 50});
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[1], rotated.get());

  // With transformHitTests off, hits ignore the transform.
  rotated->setSettings(
      {.transform = Transform::rotation(M_PI / 2), .alignment = Alignment::center, .transformHitTests = false});
  EXPECT_TRUE(layout_testing::hits(*rotated, {90, 10}, *bar));
  EXPECT_FALSE(layout_testing::hits(*rotated, {50, 50}, *bar));
}

TEST(RenderTransformTest, PaintsThroughTheTransformAndMapsToTheView) {
  PipelineOwner pipeline;
  auto view = std::make_shared<RenderView>(ViewConfiguration{.size = {100, 100}});
  pipeline.setRootNode(view);
  auto align = std::make_shared<RenderPositionedBox>(Alignment::topLeft);
  auto scaled =
      std::make_shared<RenderTransform>(TransformSettings{.transform = Transform::scaling(2), .origin = Offset(5, 5)});
  auto square = leaf(10, 10, Color(0xFF0000FF));
  view->setChild(align);
  align->setChild(scaled);
  scaled->setChild(square);
  pipeline.flushLayout();
  // Scaled by 2 about (5, 5): the square covers -5..15.
  const QImage image = view->paintToImage(Color(0xFFFFFFFF));
  EXPECT_EQ(layout_testing::pixel(image, 13, 13), Color(0xFF0000FF));
  EXPECT_EQ(layout_testing::pixel(image, 17, 17), Color(0xFFFFFFFF));
  EXPECT_EQ(square->localToGlobal({10, 10}), Offset(15, 15));
  const auto local = square->globalToLocal({15, 15});
  ASSERT_TRUE(local.has_value());
  EXPECT_NEAR(local->dx, 10, 1e-9);
  EXPECT_EQ(square->globalRect(), Rect::fromLTRB(-5, -5, 15, 15));

  // A zero scale cannot be inverted: nothing painted, nothing hit.
  scaled->setTransform(Transform::scaling(0));
  EXPECT_FALSE(scaled->paintsChild(*square));
  EXPECT_FALSE(layout_testing::hits(*scaled, {1, 1}, *square));
}

TEST(RotatedBoxTest, QuarterTurnsSwapTheLayout) {
  auto child = leaf(40, 10, Color(0xFF00FF00));
  auto rotated = std::make_shared<RenderRotatedBox>(1);
  rotated->setChild(child);
  rotated->layout(BoxConstraints::loose({100, 100}), true);
  EXPECT_EQ(rotated->size(), Size(10, 40));
  EXPECT_TRUE(layout_testing::hits(*rotated, {5, 35}, *child));
  const QImage image = layout_testing::paintToImage(*rotated, {50, 50});
  EXPECT_EQ(layout_testing::pixel(image, 5, 35), Color(0xFF00FF00));
  EXPECT_EQ(layout_testing::pixel(image, 30, 5), Color(0xFFFFFFFF));
  EXPECT_DOUBLE_EQ(rotated->getMaxIntrinsicWidth(BoxConstraints::kInfinity), 10);
  EXPECT_DOUBLE_EQ(rotated->getMaxIntrinsicHeight(BoxConstraints::kInfinity), 40);
}

TEST(FittedBoxTest, ScaleDownShrinksOnlyWhatDoesNotFit) {
  struct Case {
    Size child;
    Size expectedSize;
    double expectedScale;
  };
  for (const Case c : {Case{{200, 20}, {100, 10}, 0.5}, Case{{50, 20}, {50, 20}, 1.0}}) {
    auto child = leaf(c.child.width, c.child.height);
    auto fitted = std::make_shared<RenderFittedBox>(BoxFit::scaleDown);
    fitted->setChild(child);
    fitted->layout(BoxConstraints::loose({100, 40}), true);
    EXPECT_EQ(child->size(), c.child) << "the child keeps its natural size";
    EXPECT_EQ(fitted->size(), c.expectedSize);
    EXPECT_EQ(fitted->childTransform().mapPoint({c.child.width, 0}).dx, c.child.width * c.expectedScale);
  }
}

TEST(FittedBoxTest, CoverCentresAndHitsThroughTheScale) {
  auto child = leaf(100, 50);
  auto fitted = std::make_shared<RenderFittedBox>(BoxFit::cover, Alignment::center, TextDirection::ltr, Clip::hardEdge);
  fitted->setChild(child);
  fitted->layout(BoxConstraints::tight({40, 40}), true);
  // Scaled to 80x40 and centred: child x 0..100 lands on -20..60.
  EXPECT_EQ(fitted->childTransform().mapPoint({0, 0}), Offset(-20, 0));
  EXPECT_TRUE(layout_testing::hits(*fitted, {20, 20}, *child));
}

}  // namespace
}  // namespace korvel::toolkit::ui
