// Row, Column, Expanded, Flexible and Spacer in a widget tree: mirroring by
// Directionality, flex shares, and parent data updated on rebuild.

#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/layout/multi_child/render_flex.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {
namespace {

KeyRef key(const char* name) { return ValueKey<std::string>::make(name); }

WidgetPtr box(const char* name, double w, double h) {
  return SizedBox::create({.key = key(name), .width = w, .height = h});
}

TEST(FlexWidgetTest, RowFollowsDirectionality) {
  for (TextDirection direction : {TextDirection::ltr, TextDirection::rtl}) {
    WidgetTester tester;
    tester.pumpWidget(
        Directionality::create({.textDirection = direction,
                                .child = Row::create({.crossAxisAlignment = CrossAxisAlignment::start,
                                                      .children = {box("a", 50, 20), box("b", 30, 40)}})}));
    const bool rtl = direction == TextDirection::rtl;
    EXPECT_EQ(tester.getRect(find::byKey(key("a"))),
              rtl ? Rect::fromLTWH(350, 0, 50, 20) : Rect::fromLTWH(0, 0, 50, 20));
    EXPECT_EQ(tester.getRect(find::byKey(key("b"))),
              rtl ? Rect::fromLTWH(320, 0, 30, 40) : Rect::fromLTWH(50, 0, 30, 40));
  }
}

TEST(FlexWidgetTest, ExplicitTextDirectionWinsOverTheAmbientOne) {
  WidgetTester tester;
  tester.pumpWidget(Directionality::create(
      {.textDirection = TextDirection::rtl,
       .child = Row::create({.textDirection = TextDirection::ltr, .children = {box("a", 50, 20)}})}));
  EXPECT_EQ(tester.getTopLeft(find::byKey(key("a"))).dx, 0);
}

WidgetPtr sharedRow(int flexOfB) {
  return Column::create({.children = {Row::create({.children = {
                                                       box("fixed", 100, 10),
                                                       Expanded::create({.flex = 1, .child = box("a", 0, 10)}),
                                                       Expanded::create({.flex = flexOfB, .child = box("b", 0, 10)}),
                                                       Flexible::create({.child = box("loose", 20, 10)}),
                                                       Spacer::create({}),
                                                   }})}});
}

TEST(FlexWidgetTest, ExpandedFlexibleAndSpacerShareTheRest) {
  WidgetTester tester;
  tester.pumpWidget(sharedRow(1));
  // 300 pixels left for 4 shares of 75; the loose child keeps its 20 of its share.
  EXPECT_DOUBLE_EQ(tester.getSize(find::byKey(key("a"))).width, 75);
  EXPECT_DOUBLE_EQ(tester.getSize(find::byKey(key("b"))).width, 75);
  EXPECT_DOUBLE_EQ(tester.getSize(find::byKey(key("loose"))).width, 20);
  EXPECT_DOUBLE_EQ(tester.getTopLeft(find::byKey(key("loose"))).dx, 250);

  // A new flex factor reaches the parent data and lays the row out again.
  tester.pumpWidget(sharedRow(3));
  EXPECT_DOUBLE_EQ(tester.getSize(find::byKey(key("a"))).width, 50);
  EXPECT_DOUBLE_EQ(tester.getSize(find::byKey(key("b"))).width, 150);
}

TEST(FlexWidgetTest, ColumnUpwardsAndOverflowIsVisibleToDiagnostics) {
  WidgetTester tester;
  tester.pumpWidget(
      Column::create({.verticalDirection = VerticalDirection::up, .children = {box("a", 10, 500), box("b", 10, 400)}}));
  EXPECT_DOUBLE_EQ(tester.getRect(find::byKey(key("a"))).bottom, 720);
  auto& column = dynamic_cast<RenderFlex&>(tester.renderObject(find::byType<Column>()));
  EXPECT_TRUE(column.hasOverflow());
  EXPECT_DOUBLE_EQ(column.overflow(), 180);
  EXPECT_NE(column.debugDescribe().find("OVERFLOWING"), std::string::npos);
}

}  // namespace
}  // namespace korvel::toolkit::ui
