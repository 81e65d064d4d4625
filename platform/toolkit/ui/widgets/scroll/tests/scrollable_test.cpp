#include "platform/toolkit/ui/widgets/scroll/scrollable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/list_body.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/notification/notification.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/scroll/tests/scroll_test_rows.h"

namespace korvel::toolkit::ui {
namespace {

using scroll_test::key;
using scroll_test::rows;

// 50 rows of 50 px in the 720 px high view: 2500 px of content, 1780 px of scrolling.
constexpr double kMaxScroll = 50 * 50 - 720;

class ScrollableTest : public ::testing::Test {
 protected:
  void showList(std::shared_ptr<const ScrollPhysics> physics = nullptr) {
    tester.pumpWidget(ListView::create({.controller = controller, .physics = physics, .children = rows(50, 50)}));
  }
  double rowTop(int i) { return tester.getRect(find::byKey(key("row-" + std::to_string(i)))).top; }

  WidgetTester tester;
  std::shared_ptr<ScrollController> controller = std::make_shared<ScrollController>();
};

TEST_F(ScrollableTest, JumpMovesContentAndClampsToTheEnds) {
  showList();
  ASSERT_TRUE(controller->hasClients());
  EXPECT_DOUBLE_EQ(controller->position().maxScrollExtent(), kMaxScroll);

  controller->jumpTo(300);
  tester.pump();
  EXPECT_DOUBLE_EQ(controller->offset(), 300);
  EXPECT_DOUBLE_EQ(rowTop(6), 0);

  controller->jumpTo(1e6);
  tester.pump();
  EXPECT_DOUBLE_EQ(controller->offset(), kMaxScroll);
  controller->jumpTo(-50);
  EXPECT_DOUBLE_EQ(controller->offset(), 0);
}

TEST_F(ScrollableTest, ANewControllerTakesOverThePosition) {
  showList();
  controller->jumpTo(300);
  auto next = std::make_shared<ScrollController>();
  tester.pumpWidget(ListView::create({.controller = next, .children = rows(50, 50)}));
  EXPECT_FALSE(controller->hasClients());
  ASSERT_TRUE(next->hasClients());
  EXPECT_DOUBLE_EQ(next->offset(), 300);
  next->jumpTo(500);
  tester.pump();
  EXPECT_DOUBLE_EQ(rowTop(10), 0);
  tester.pumpWidget(SizedBox::create({}));
  EXPECT_FALSE(next->hasClients()) << "detached when the list goes";
}

TEST_F(ScrollableTest, AnimateToFollowsItsCurveOnVirtualTimeAndCompletes) {
  showList();
  auto done = controller->animateTo(1000, 500ms, Curves::linear);
  tester.pump();
  tester.pump(250ms);
  EXPECT_NEAR(controller->offset(), 500, 40);
  EXPECT_FALSE(done.isReady());
  tester.pumpAndSettle();
  EXPECT_TRUE(done.isReady());
  EXPECT_DOUBLE_EQ(controller->offset(), 1000);
  EXPECT_FALSE(controller->position().isScrollingNow());
}

TEST_F(ScrollableTest, AnimateIsInterruptedByADrag) {
  showList();
  auto done = controller->animateTo(1500, 1s, Curves::linear);
  tester.pump(100ms);
  tester.drag(find::byKey(key("row-5")), {0, -100});
  tester.idle();
  EXPECT_TRUE(done.isReady());
  const double afterDrag = controller->offset();
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(controller->offset(), afterDrag);
}

TEST_F(ScrollableTest, DragScrollsByTheFingerAndStopsAtTheEnds) {
  showList();
  tester.drag(find::byKey(key("row-2")), {0, -200});
  tester.pump();
  EXPECT_DOUBLE_EQ(controller->offset(), 200);
  EXPECT_DOUBLE_EQ(rowTop(4), 0);

  tester.dragFrom({200, 300}, {0, 500});
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(controller->offset(), 0);

  tester.dragFrom({200, 700}, {0, -5000});
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(controller->offset(), kMaxScroll);
}

TEST_F(ScrollableTest, FlingCoastsBeyondTheDragAndSettles) {
  showList();
  tester.fling(find::byKey(key("row-4")), {0, -200}, 1500);
  tester.pump(50ms);
  EXPECT_TRUE(controller->position().isScrollingNow());
  tester.pumpAndSettle();
  EXPECT_GT(controller->offset(), 500);
  EXPECT_LE(controller->offset(), kMaxScroll);
  EXPECT_FALSE(controller->position().isScrollingNow());
}

TEST_F(ScrollableTest, FlingStopsAtTheEnd) {
  showList();
  controller->jumpTo(kMaxScroll - 100);
  tester.pump();
  tester.flingFrom({200, 400}, {0, -200}, 3000);
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(controller->offset(), kMaxScroll);
}

TEST_F(ScrollableTest, WheelScrollsTheInnermostListThatCanMove) {
  auto inner = std::make_shared<ScrollController>();
  WidgetList children = rows(30, 50);
  children[1] = SizedBox::create(
      {.height = 200, .child = ListView::create({.controller = inner, .children = rows(6, 50, "inner-")})});
  tester.pumpWidget(ListView::create({.controller = controller, .children = children}));
  const Offset overInner{200, 100};
  tester.scrollAt(overInner, {0, 60});
  tester.pump();
  EXPECT_DOUBLE_EQ(inner->offset(), 60);
  EXPECT_DOUBLE_EQ(controller->offset(), 0);
  // The inner list ends at 100; the turn that finds it there goes to the outer list.
  tester.scrollAt(overInner, {0, 60});
  tester.scrollAt(overInner, {0, 60});
  tester.pump();
  EXPECT_DOUBLE_EQ(inner->offset(), 100);
  EXPECT_DOUBLE_EQ(controller->offset(), 60);
}

TEST_F(ScrollableTest, NeverScrollablePhysicsIgnoresDragsButNotTheController) {
  showList(std::make_shared<NeverScrollableScrollPhysics>());
  tester.drag(find::byKey(key("row-2")), {0, -200});
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(controller->offset(), 0);
  controller->jumpTo(120);
  EXPECT_DOUBLE_EQ(controller->offset(), 120);
}

TEST_F(ScrollableTest, HitTestsFollowTheScrolledContentAndStopAtTheViewport) {
  tester.pumpWidget(Align::create(
      {.alignment = Alignment::topLeft,
       .child = SizedBox::create({.width = 400,
                                  .height = 300,
                                  .child = ListView::create({.controller = controller, .children = rows(50, 50)})})}));
  controller->jumpTo(300);
  tester.pump();
  auto path = tester.hitTestPath({10, 10});
  auto& row6 = tester.renderObject(find::byKey(key("row-6")));
  EXPECT_NE(std::find_if(path.begin(), path.end(), [&](const auto& r) { return r.get() == &row6; }), path.end());
  // Row 12 is laid out at 300..350 in the viewport's coordinates, below its clip.
  auto below = tester.hitTestPath({10, 320});
  auto& row12 = tester.renderObject(find::byKey(key("row-12")));
  EXPECT_EQ(std::find_if(below.begin(), below.end(), [&](const auto& r) { return r.get() == &row12; }), below.end());
}

TEST_F(ScrollableTest, HorizontalAndReversedViewsScrollTheirWay) {
  tester.pumpWidget(SingleChildScrollView::create(
      {.scrollDirection = Axis::horizontal,
       .controller = controller,
       .child = ListBody::create({.mainAxis = Axis::horizontal, .children = rows(20, 100, "col-", true)})}));
  tester.dragFrom({300, 300}, {-150, 0});
  tester.pump();
  EXPECT_DOUBLE_EQ(controller->offset(), 150);
  EXPECT_DOUBLE_EQ(tester.getRect(find::byKey(key("col-2"))).left, 50);

  auto reversed = std::make_shared<ScrollController>();
  tester.pumpWidget(ListView::create({.reverse = true, .controller = reversed, .children = rows(50, 50)}));
  // Pixels 0 shows the far end: row 0 sits at the bottom.
  EXPECT_DOUBLE_EQ(tester.getRect(find::byKey(key("row-0"))).bottom, 720);
  tester.dragFrom({200, 300}, {0, 100});
  tester.pump();
  EXPECT_DOUBLE_EQ(reversed->offset(), 100);
  EXPECT_DOUBLE_EQ(tester.getRect(find::byKey(key("row-0"))).bottom, 820);
}

// Records every scroll notification reaching a listener.
struct Seen {
  std::string kind;
  int depth;
  ScrollMetrics metrics;
};

std::string kindOf(const ScrollNotification& n) {
  if (dynamic_cast<const ScrollStartNotification*>(&n)) return "start";
  if (dynamic_cast<const ScrollUpdateNotification*>(&n)) return "update";
  if (dynamic_cast<const OverscrollNotification*>(&n)) return "overscroll";
  if (dynamic_cast<const ScrollEndNotification*>(&n)) return "end";
  if (auto* u = dynamic_cast<const UserScrollNotification*>(&n)) {
    return u->direction == ScrollDirection::forward   ? "user-forward"
           : u->direction == ScrollDirection::reverse ? "user-reverse"
                                                      : "user-idle";
  }
  return "?";
}

TEST_F(ScrollableTest, NotificationsComeInOrderWithDepthAndMetrics) {
  std::vector<Seen> seen;
  WidgetList children = rows(30, 50);
  // Row 1 is a horizontal list nested inside the vertical one.
  children[1] = SizedBox::create(
      {.height = 50,
       .child = ListView::create({.scrollDirection = Axis::horizontal, .children = rows(10, 100, "inner-", true)})});
  tester.pumpWidget(NotificationListener<ScrollNotification>::create(
      {.onNotification =
           [&](ScrollNotification& n) {
             seen.push_back({kindOf(n), n.depth, n.metrics});
             return false;
           },
       .child = ListView::create({.controller = controller, .children = children})}));

  tester.dragFrom({200, 400}, {0, -200});
  tester.pumpAndSettle();
  std::vector<std::string> kinds;
  for (const auto& s : seen) kinds.push_back(s.kind);
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(kinds.front(), "start");
  EXPECT_EQ(kinds[1], "user-forward");
  EXPECT_EQ(kinds[2], "update");
  EXPECT_EQ(kinds.back(), "end");
  for (const auto& s : seen) EXPECT_EQ(s.depth, 0);
  const ScrollMetrics& last = seen.back().metrics;
  EXPECT_DOUBLE_EQ(last.pixels, 200);
  EXPECT_DOUBLE_EQ(last.extentBefore(), 200);
  EXPECT_DOUBLE_EQ(last.extentAfter(), 30 * 50 - 720 - 200);
  EXPECT_DOUBLE_EQ(last.viewportDimension, 720);
  EXPECT_EQ(last.axisDirection, AxisDirection::down);

  // Pulling past the top is refused and reported.
  controller->jumpTo(0);
  seen.clear();
  tester.dragFrom({200, 400}, {0, 100});
  tester.pumpAndSettle();
  bool overscrolled = false;
  for (const auto& s : seen) overscrolled = overscrolled || s.kind == "overscroll";
  EXPECT_TRUE(overscrolled);

  // The nested horizontal list is one scrollable further down.
  seen.clear();
  tester.drag(find::byKey(key("inner-1")), {-120, 0});
  tester.pumpAndSettle();
  ASSERT_FALSE(seen.empty());
  for (const auto& s : seen) {
    EXPECT_EQ(s.depth, 1);
    EXPECT_EQ(s.metrics.axisDirection, AxisDirection::right);
  }
  EXPECT_DOUBLE_EQ(controller->offset(), 0);
}

TEST_F(ScrollableTest, AListenerReturningTrueStopsTheBubbling) {
  int outer = 0;
  int inner = 0;
  tester.pumpWidget(NotificationListener<ScrollNotification>::create(
      {.onNotification = [&](ScrollNotification&) { return ++outer, false; },
       .child = NotificationListener<ScrollUpdateNotification>::create(
           {.onNotification = [&](ScrollUpdateNotification&) { return ++inner, true; },
            .child = ListView::create({.controller = controller, .children = rows(50, 50)})})}));
  controller->jumpTo(100);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 2);  // start and end; the update stopped below
}

}  // namespace
}  // namespace korvel::toolkit::ui
