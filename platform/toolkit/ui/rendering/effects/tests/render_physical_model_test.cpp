// RenderPhysicalModel: the filled shape, the shadow beneath it, the clip and hits in the shape.

#include "platform/toolkit/ui/rendering/effects/render_physical_model.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/layout/single_child/render_positioned_box.h"
#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;

TEST(RenderPhysicalModelTest, FillsItsShapeCastsAShadowAndClipsItsChild) {
  auto child = leaf(60, 60, Color(0xFF00FF00));
  auto model = std::make_shared<RenderPhysicalModel>(PhysicalModelSettings{
      .shape = BoxShape::circle, .elevation = 8, .color = Color(0xFF0000FF), .clipBehavior = Clip::antiAlias});
  model->setChild(child);
  auto align = std::make_shared<RenderPositionedBox>();  // centres the 60x60 model in 100x100
  align->setChild(model);
  align->layout(BoxConstraints::tight({100, 100}), true);
  const QImage image = layout_testing::paintToImage(*align, {100, 100});
  EXPECT_EQ(layout_testing::pixel(image, 50, 50), Color(0xFF00FF00));
  // The square child's corner lies outside the circle: not painted there.
  EXPECT_EQ(layout_testing::pixel(image, 22, 22).green(), layout_testing::pixel(image, 22, 22).red());
  // The shadow darkens the page just below the circle, less above it.
  const Color under = layout_testing::pixel(image, 50, 84);
  const Color over = layout_testing::pixel(image, 50, 16);
  EXPECT_LT(under.red(), 250);
  EXPECT_LT(under.red(), over.red());
  EXPECT_TRUE(layout_testing::hits(*align, {50, 50}, *child));
  EXPECT_FALSE(layout_testing::hits(*align, {22, 22}, *model)) << "the corners are not part of the surface";
}

}  // namespace
}  // namespace korvel::toolkit::ui
