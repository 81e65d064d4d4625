// RenderListBody: children one after another, stretched across, optionally reversed.

#include "platform/toolkit/ui/rendering/layout/multi_child/render_list_body.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;
using layout_testing::offsetOf;

TEST(RenderListBodyTest, StacksStretchedChildrenInEitherOrder) {
  for (bool reverse : {false, true}) {
    auto list = std::make_shared<RenderListBody>(Axis::vertical, reverse);
    auto a = leaf(10, 20);
    auto b = leaf(30, 40);
    list->add(a);
    list->add(b);
    list->layout(BoxConstraints{0, 200, 0, BoxConstraints::kInfinity}, true);
    EXPECT_EQ(list->size(), Size(200, 60));
    EXPECT_EQ(a->size(), Size(200, 20)) << "stretched across";
    EXPECT_EQ(offsetOf(*a), reverse ? Offset(0, 40) : Offset(0, 0));
    EXPECT_EQ(offsetOf(*b), reverse ? Offset(0, 0) : Offset(0, 20));
  }
}

TEST(RenderListBodyTest, HorizontalIntrinsicsSumAlongTheAxis) {
  auto list = std::make_shared<RenderListBody>(Axis::horizontal);
  list->add(leaf(10, 20));
  list->add(leaf(30, 40));
  EXPECT_DOUBLE_EQ(list->getMaxIntrinsicWidth(BoxConstraints::kInfinity), 40);
  EXPECT_DOUBLE_EQ(list->getMaxIntrinsicHeight(BoxConstraints::kInfinity), 40);
}

}  // namespace
}  // namespace korvel::toolkit::ui
