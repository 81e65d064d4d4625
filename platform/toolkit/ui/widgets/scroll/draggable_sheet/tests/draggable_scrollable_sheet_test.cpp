#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/scroll/tests/scroll_test_rows.h"

namespace korvel::toolkit::ui {
namespace {

using scroll_test::key;
using scroll_test::rows;

constexpr double kViewHeight = 720;

// A snapping sheet over the whole 720 px view with stops 0.25, 0.5 and 1.0 holding a
// list of 40 rows of 50 px (2000 px).
class DraggableScrollableSheetTest : public ::testing::Test {
 protected:
  void showSheet(bool snap = true, std::vector<double> snapSizes = {0.5}, double minSize = 0.25) {
    tester.pumpWidget(DraggableScrollableSheet::create(
        {.initialChildSize = 0.25,
         .minChildSize = minSize,
         .maxChildSize = 1.0,
         .snap = snap,
         .snapSizes = std::move(snapSizes),
         .controller = sheet,
         .builder = [this](BuildContext&, std::shared_ptr<ScrollController> scroll) {
           list = scroll;
           return ListView::create({.controller = scroll, .children = rows(40, 50)});
         }}));
  }
  double sheetTop() { return tester.getRect(find::byKey(key("row-0"))).top + list->offset(); }
  // A point inside the sheet, 20 px below its top edge.
  Offset inSheet() { return {200, sheetTop() + 20}; }

  WidgetTester tester;
  std::shared_ptr<DraggableScrollableController> sheet = std::make_shared<DraggableScrollableController>();
  std::shared_ptr<ScrollController> list;
};

TEST_F(DraggableScrollableSheetTest, StartsAtItsInitialSizeAlongTheBottom) {
  showSheet();
  ASSERT_TRUE(sheet->isAttached());
  EXPECT_DOUBLE_EQ(sheet->size(), 0.25);
  EXPECT_DOUBLE_EQ(sheet->pixels(), 180);
  EXPECT_DOUBLE_EQ(sheetTop(), kViewHeight - 180);
  // Above the sheet nothing of it takes hits.
  auto path = tester.hitTestPath({200, 100});
  auto& row0 = tester.renderObject(find::byKey(key("row-0")));
  for (const auto& node : path) EXPECT_NE(node.get(), &row0);
}

TEST_F(DraggableScrollableSheetTest, SlowDragSnapsToTheNearestStop) {
  struct Case {
    double startSize;
    double drag;  // finger movement, negative upwards
    double expected;
  };
  const Case cases[] = {
      {0.25, -200, 0.5},   // 0.53: nearest 0.5
      {0.25, -60, 0.25},   // 0.33: back down
      {0.5, -100, 0.5},    // 0.64: nearest 0.5
      {0.5, -220, 1.0},    // 0.81: nearest the top
      {1.0, 150, 1.0},     // 0.79: nearest the top
      {1.0, 200, 0.5},     // 0.72: nearest 0.5
  };
  showSheet();
  for (const Case& c : cases) {
    sheet->jumpTo(c.startSize);
    tester.pump();
    tester.dragFrom(inSheet(), {0, c.drag});
    tester.pumpAndSettle();
    EXPECT_NEAR(sheet->size(), c.expected, 1e-9) << "from " << c.startSize << " by " << c.drag;
    EXPECT_DOUBLE_EQ(list->offset(), 0);
  }
}

TEST_F(DraggableScrollableSheetTest, FastFlingMovesToTheNextStop) {
  struct Case {
    double startSize;
    double fling;
    double expected;
  };
  const Case cases[] = {
      {0.25, -50, 0.5},  // nearest would be 0.25
      {0.5, -50, 1.0},
      {1.0, 50, 0.5},
      {0.5, 50, 0.25},
  };
  showSheet();
  for (const Case& c : cases) {
    sheet->jumpTo(c.startSize);
    tester.pump();
    tester.flingFrom(inSheet(), {0, c.fling}, 1500);
    tester.pumpAndSettle();
    EXPECT_NEAR(sheet->size(), c.expected, 1e-9) << "from " << c.startSize << " by " << c.fling;
  }
}

TEST_F(DraggableScrollableSheetTest, NestedListScrollsOnlyOnceTheSheetIsFullAndHandsBackAtItsTop) {
  showSheet();
  // 540 px open the sheet fully; the 180 px left over scroll the list.
  tester.dragFrom({200, 600}, {0, -720});
  tester.pump();
  EXPECT_DOUBLE_EQ(sheet->size(), 1.0);
  EXPECT_DOUBLE_EQ(list->offset(), 180);
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(sheet->size(), 1.0);

  // Down: the list scrolls back first and the sheet stays.
  tester.dragFrom({200, 300}, {0, 100});
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(list->offset(), 80);
  EXPECT_DOUBLE_EQ(sheet->size(), 1.0);

  // Further down: the list reaches its top, the remaining 220 px shrink the sheet to
  // 0.69, which then snaps to 0.5.
  tester.dragFrom({200, 300}, {0, 300});
  tester.pump();
  EXPECT_DOUBLE_EQ(list->offset(), 0);
  EXPECT_NEAR(sheet->size(), 1.0 - 220 / kViewHeight, 1e-9);
  tester.pumpAndSettle();
  EXPECT_NEAR(sheet->size(), 0.5, 1e-9);
}

TEST_F(DraggableScrollableSheetTest, ListFlingsWhileTheSheetIsFull) {
  showSheet();
  sheet->jumpTo(1.0);
  tester.pump();
  tester.flingFrom({200, 500}, {0, -100}, 1500);
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(sheet->size(), 1.0);
  EXPECT_GT(list->offset(), 100);
}

TEST_F(DraggableScrollableSheetTest, ControllerAnimatesAndJumps) {
  showSheet();
  int notified = 0;
  sheet->addListener([&] { ++notified; });
  auto done = sheet->animateTo(1.0, 300ms, Curves::linear);
  tester.pump();
  tester.pump(150ms);
  EXPECT_NEAR(sheet->size(), 0.625, 0.05);
  EXPECT_FALSE(done.isReady());
  tester.pumpAndSettle();
  EXPECT_TRUE(done.isReady());
  EXPECT_DOUBLE_EQ(sheet->size(), 1.0);
  EXPECT_DOUBLE_EQ(sheetTop(), 0);
  EXPECT_GT(notified, 2);

  sheet->jumpTo(0.1);  // below the minimum: clamped
  tester.pump();
  EXPECT_DOUBLE_EQ(sheet->size(), 0.25);
  EXPECT_DOUBLE_EQ(sheetTop(), kViewHeight - 180);
}

TEST_F(DraggableScrollableSheetTest, WithoutSnappingAReleaseStaysAndAFlingCoasts) {
  showSheet(/*snap=*/false);
  tester.dragFrom(inSheet(), {0, -144});
  tester.pumpAndSettle();
  EXPECT_NEAR(sheet->size(), 0.45, 1e-9);
  tester.flingFrom(inSheet(), {0, -40}, 1000);
  tester.pumpAndSettle();
  EXPECT_GT(sheet->size(), 0.45 + 40 / kViewHeight + 0.05);
  EXPECT_LE(sheet->size(), 1.0);
}

TEST_F(DraggableScrollableSheetTest, NewStopsFromARebuildTakeEffect) {
  showSheet();
  // The page measured new stops: the middle one moved up, the collapsed one too.
  showSheet(true, {0.7}, 0.3);
  tester.pump();
  EXPECT_DOUBLE_EQ(sheet->size(), 0.3) << "clamped into the new range";
  tester.dragFrom(inSheet(), {0, -200});  // 0.58: nearest the new middle stop
  tester.pumpAndSettle();
  EXPECT_NEAR(sheet->size(), 0.7, 1e-9);
}

TEST(DraggableScrollableControllerTest, ThrowsUntilAttached) {
  DraggableScrollableController controller;
  EXPECT_FALSE(controller.isAttached());
  EXPECT_THROW(controller.size(), std::logic_error);
  EXPECT_THROW(controller.jumpTo(0.5), std::logic_error);
}

}  // namespace
}  // namespace korvel::toolkit::ui
