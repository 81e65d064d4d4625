// Container: how its parts combine (constraints, padding, margin, alignment, colour,
// decoration with its border, clip, transform) and DecoratedBox hits.

#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {
namespace {

KeyRef key(const char* name) { return ValueKey<std::string>::make(name); }

Color pixelAt(WidgetTester& tester, double x, double y) { return Color(tester.view().frame().pixel(int(x), int(y))); }

TEST(ContainerTest, SizePaddingMarginAndAlignment) {
  WidgetTester tester;
  tester.pumpWidget(Align::create(
      {.alignment = Alignment::topLeft,
       .child = Container::create({.key = key("c"),
                                   .alignment = Alignment::bottomRight,
                                   .padding = EdgeInsets::all(10),
                                   .color = Color(0xFF0000FF),
                                   .width = 100,
                                   .height = 80,
                                   .margin = EdgeInsets::only({.left = 20, .top = 5}),
                                   .child = SizedBox::create({.key = key("child"), .width = 20, .height = 20})})}));
  EXPECT_EQ(tester.getRect(find::byKey(key("c"))), Rect::fromLTWH(0, 0, 120, 85)) << "margin outside the size";
  EXPECT_EQ(tester.getRect(find::byKey(key("child"))), Rect::fromLTWH(20 + 100 - 10 - 20, 5 + 80 - 10 - 20, 20, 20));
  EXPECT_EQ(pixelAt(tester, 25, 10), Color(0xFF0000FF)) << "the colour fills the padding";
  EXPECT_EQ(pixelAt(tester, 10, 10), Color(0xFFFFFFFF)) << "but not the margin";
}

TEST(ContainerTest, WithoutAChildItFillsWhatItMay) {
  WidgetTester tester;
  tester.pumpWidget(Align::create({.child = Container::create({.key = key("c"), .color = Color(0xFF00FF00)})}));
  EXPECT_EQ(tester.getSize(find::byKey(key("c"))), Size(400, 720));
}

TEST(ContainerTest, DecorationBorderPadsTheChildAndClipFollowsTheShape) {
  WidgetTester tester;
  tester.pumpWidget(Align::create(
      {.alignment = Alignment::topLeft,
       .child = Container::create(
           {.decoration = BoxDecoration{.color = Color(0xFF000000),
                                        .border = Border::all(BorderSide{.color = Color(0xFFFF0000), .width = 4}),
                                        .shape = BoxShape::circle},
            .width = 100,
            .height = 100,
            .clipBehavior = Clip::antiAlias,
            .child = ColoredBox::create({.key = key("fill"), .color = Color(0xFF00FF00)})})}));
  EXPECT_EQ(tester.getRect(find::byKey(key("fill"))), Rect::fromLTWH(4, 4, 92, 92));
  EXPECT_EQ(pixelAt(tester, 50, 50), Color(0xFF00FF00));
  EXPECT_EQ(pixelAt(tester, 6, 6), Color(0xFFFFFFFF)) << "the child is clipped to the circle";
  EXPECT_TRUE(tester.isHitTestable(find::byKey(key("fill"))));
  // The corner is outside the circle: no hit reaches the child there.
  bool hitCorner = false;
  for (const auto& node : tester.hitTestPath({6, 6})) {
    hitCorner = hitCorner || node.get() == &tester.renderObject(find::byKey(key("fill")));
  }
  EXPECT_FALSE(hitCorner);
}

TEST(ContainerTest, TransformAboutItsCentre) {
  WidgetTester tester;
  tester.pumpWidget(Align::create({.alignment = Alignment::topLeft,
                                   .child = Container::create({.color = Color(0xFF0000FF),
                                                               .width = 100,
                                                               .height = 20,
                                                               .transform = Transform::rotation(M_PI / 2),
                                                               .transformAlignment = Alignment::center})}));
  EXPECT_EQ(pixelAt(tester, 50, 50), Color(0xFF0000FF));
  EXPECT_EQ(pixelAt(tester, 90, 10), Color(0xFFFFFFFF));
}

}  // namespace
}  // namespace korvel::toolkit::ui
