// Stack, Positioned, PositionedDirectional and IndexedStack in a widget tree.

#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {
namespace {

KeyRef key(const char* name) { return ValueKey<std::string>::make(name); }

WidgetPtr page(TextDirection direction, double start) {
  return Directionality::create(
      {.textDirection = direction,
       .child = Align::create(
           {.alignment = Alignment::topLeft,
            .child = Stack::create(
                {.children = {
                     SizedBox::create({.key = key("base"), .width = 200, .height = 100}),
                     PositionedDirectional::create(
                         {.start = start,
                          .top = 10,
                          .child = SizedBox::create({.key = key("chip"), .width = 30, .height = 20})}),
                     Positioned::fill({.left = 5, .right = 5, .child = SizedBox::create({.key = key("fill")})}),
                     SizedBox::create({.key = key("small"), .width = 20, .height = 20}),
                 }})})});
}

TEST(StackWidgetTest, DirectionalPositionsAndAlignmentMirror) {
  WidgetTester tester;
  tester.pumpWidget(page(TextDirection::ltr, 16));
  EXPECT_EQ(tester.getRect(find::byKey(key("chip"))), Rect::fromLTWH(16, 10, 30, 20));
  EXPECT_EQ(tester.getRect(find::byKey(key("fill"))), Rect::fromLTWH(5, 0, 190, 100));
  EXPECT_EQ(tester.getTopLeft(find::byKey(key("small"))), Offset(0, 0));

  tester.pumpWidget(page(TextDirection::rtl, 16));
  EXPECT_EQ(tester.getRect(find::byKey(key("chip"))), Rect::fromLTWH(200 - 16 - 30, 10, 30, 20));
  EXPECT_EQ(tester.getTopLeft(find::byKey(key("small"))), Offset(180, 0)) << "top-start is the top-right";

  // A changed edge reaches the parent data on rebuild.
  tester.pumpWidget(page(TextDirection::rtl, 40));
  EXPECT_DOUBLE_EQ(tester.getRect(find::byKey(key("chip"))).left, 200 - 40 - 30);
}

// A coloured box of a fixed size that takes hits; the key is on the coloured box.
WidgetPtr swatch(const char* name, double w, double h) {
  return SizedBox::create(
      {.width = w, .height = h, .child = ColoredBox::create({.key = key(name), .color = Color(0xFF3DDC84)})});
}

TEST(StackWidgetTest, IndexedStackKeepsHiddenChildrenLaidOut) {
  WidgetTester tester;
  auto build = [](std::size_t index) {
    return Align::create(
        {.child = IndexedStack::create({.index = index, .children = {swatch("one", 100, 50), swatch("two", 40, 40)}})});
  };
  tester.pumpWidget(build(1));
  EXPECT_EQ(tester.getSize(find::byType<IndexedStack>()), Size(100, 50));
  EXPECT_EQ(tester.getSize(find::byKey(key("one"))), Size(100, 50)) << "laid out although hidden";
  EXPECT_FALSE(tester.isHitTestable(find::byKey(key("one"))));
  EXPECT_TRUE(tester.isHitTestable(find::byKey(key("two"))));
  tester.pumpWidget(build(0));
  EXPECT_TRUE(tester.isHitTestable(find::byKey(key("one"))));
}

}  // namespace
}  // namespace korvel::toolkit::ui
