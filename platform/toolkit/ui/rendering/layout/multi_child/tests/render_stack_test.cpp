// RenderStack and RenderIndexedStack: sizing by non-positioned children, alignment (and
// its mirroring), positioned children, fits, overflow clipping, the indexed stack.

#include "platform/toolkit/ui/rendering/layout/multi_child/render_stack.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;
using layout_testing::offsetOf;

StackParentData& data(RenderBox& child) { return *child.parentDataAs<StackParentData>(); }

TEST(StackTest, SizesByNonPositionedChildrenAndAlignsThemByDirection) {
  for (TextDirection direction : {TextDirection::ltr, TextDirection::rtl}) {
    auto stack = std::make_shared<RenderStack>(StackSettings{.textDirection = direction});
    auto wide = leaf(100, 50);
    auto tall = leaf(60, 80);
    stack->add(wide);
    stack->add(tall);
    stack->layout(BoxConstraints::loose({400, 400}), true);
    EXPECT_EQ(stack->size(), Size(100, 80));
    EXPECT_EQ(offsetOf(*wide), Offset(0, 0));
    // Top-start: the top-right corner in right-to-left text.
    EXPECT_EQ(offsetOf(*tall), direction == TextDirection::ltr ? Offset(0, 0) : Offset(40, 0));
  }
}

TEST(StackTest, PlacesPositionedChildrenByTheirEdges) {
  auto stack = std::make_shared<RenderStack>(StackSettings{.alignment = Alignment::center});
  auto base = leaf(100, 80);
  auto topLeft = leaf(20, 20);
  auto bottomRight = leaf(20, 20);
  auto stretched = leaf(20, 20);
  auto onlyTop = leaf(20, 20);
  auto sized = leaf(5, 5);
  for (const auto& c : {base, topLeft, bottomRight, stretched, onlyTop, sized}) stack->add(c);
  data(*topLeft).left = 10;
  data(*topLeft).top = 5;
  data(*bottomRight).right = 10;
  data(*bottomRight).bottom = 5;
  data(*stretched).left = 10;
  data(*stretched).right = 10;
  data(*stretched).top = 0;
  data(*stretched).bottom = 0;
  data(*onlyTop).top = 3;
  data(*sized).width = 40;
  data(*sized).height = 30;
  data(*sized).left = 0;
  stack->layout(BoxConstraints::loose({400, 400}), true);
  EXPECT_EQ(stack->size(), Size(100, 80)) << "positioned children do not size the stack";
  EXPECT_EQ(offsetOf(*topLeft), Offset(10, 5));
  EXPECT_EQ(offsetOf(*bottomRight), Offset(70, 55));
  EXPECT_EQ(stretched->size(), Size(80, 80));
  EXPECT_EQ(offsetOf(*stretched), Offset(10, 0));
  // No horizontal edge: the stack's alignment (centre) places it across.
  EXPECT_EQ(offsetOf(*onlyTop), Offset(40, 3));
  EXPECT_EQ(sized->size(), Size(40, 30));
  EXPECT_EQ(offsetOf(*sized), Offset(0, 25));
  EXPECT_FALSE(stack->hasVisualOverflow());
}

TEST(StackTest, FitsAndEmptyStacks) {
  auto expand = std::make_shared<RenderStack>(StackSettings{.fit = StackFit::expand});
  auto child = leaf(10, 10);
  expand->add(child);
  expand->layout(BoxConstraints::loose({200, 100}), true);
  EXPECT_EQ(child->size(), Size(200, 100));

  // Only positioned children: as large as allowed; unbounded: as small as allowed.
  auto empty = std::make_shared<RenderStack>();
  auto positioned = leaf(10, 10);
  empty->add(positioned);
  data(*positioned).left = 0;
  empty->layout(BoxConstraints::loose({200, 100}), true);
  EXPECT_EQ(empty->size(), Size(200, 100));
  empty->layout(BoxConstraints{10, BoxConstraints::kInfinity, 20, BoxConstraints::kInfinity}, true);
  EXPECT_EQ(empty->size(), Size(10, 20));
}

TEST(StackTest, ClipsChildrenThatStickOut) {
  auto stack = std::make_shared<RenderStack>();
  auto base = leaf(50, 50, Color(0xFF00FF00));
  auto outside = leaf(30, 30, Color(0xFFFF0000));
  stack->add(base);
  stack->add(outside);
  data(*outside).left = 40;
  data(*outside).top = 40;
  stack->layout(BoxConstraints::loose({400, 400}), true);
  EXPECT_TRUE(stack->hasVisualOverflow());
  QImage image = layout_testing::paintToImage(*stack, {100, 100});
  EXPECT_EQ(layout_testing::pixel(image, 45, 45), Color(0xFFFF0000));
  EXPECT_EQ(layout_testing::pixel(image, 60, 60), Color(0xFFFFFFFF)) << "clipped at the stack's edge";
  // A point outside the stack misses even where the child would be.
  EXPECT_FALSE(layout_testing::hits(*stack, {60, 60}, *outside));
  EXPECT_TRUE(layout_testing::hits(*stack, {45, 45}, *outside));

  stack->setSettings({.clipBehavior = Clip::none});
  image = layout_testing::paintToImage(*stack, {100, 100});
  EXPECT_EQ(layout_testing::pixel(image, 60, 60), Color(0xFFFF0000));
}

TEST(StackTest, HitsTheFrontmostChildFirst) {
  auto stack = std::make_shared<RenderStack>();
  auto back = leaf(50, 50);
  auto front = leaf(50, 50);
  stack->add(back);
  stack->add(front);
  stack->layout(BoxConstraints::loose({100, 100}), true);
  const auto path = layout_testing::hitPath(*stack, {10, 10});
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0], front.get());
  EXPECT_EQ(path[1], stack.get());
}

TEST(IndexedStackTest, ShowsAndHitsOnlyTheIndexedChild) {
  auto stack = std::make_shared<RenderIndexedStack>(StackSettings{}, 1);
  auto first = leaf(80, 40, Color(0xFFFF0000));
  auto second = leaf(40, 20, Color(0xFF0000FF));
  stack->add(first);
  stack->add(second);
  stack->layout(BoxConstraints::loose({200, 200}), true);
  EXPECT_EQ(stack->size(), Size(80, 40)) << "every child is laid out and sizes the stack";
  const QImage image = layout_testing::paintToImage(*stack, {100, 50});
  EXPECT_EQ(layout_testing::pixel(image, 10, 10), Color(0xFF0000FF));
  EXPECT_EQ(layout_testing::pixel(image, 60, 30), Color(0xFFFFFFFF));
  EXPECT_EQ(first->paints, 0);
  EXPECT_FALSE(stack->paintsChild(*first));
  EXPECT_TRUE(stack->paintsChild(*second));
  EXPECT_FALSE(layout_testing::hits(*stack, {60, 30}, *first));
  EXPECT_TRUE(layout_testing::hits(*stack, {10, 10}, *second));
  stack->setIndex(std::nullopt);
  EXPECT_FALSE(layout_testing::hits(*stack, {10, 10}, *second));
}

}  // namespace
}  // namespace korvel::toolkit::ui
