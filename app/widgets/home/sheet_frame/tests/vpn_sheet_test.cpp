// The services sheet as a widget: its island's taps, drags and flings, the collapsed block's
// height reports and a controller that is not attached.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/widgets/home/sheet_frame/report_height.h"
#include "app/widgets/home/sheet_frame/vpn_sheet.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/visibility/visibility.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Only the id and location go into the record, so anything else an ActiveService can hold keeps
// whatever fromJson gives for absent fields.
ActiveServicePtr service(const std::string& id, const std::string& location) {
  return ActiveService::fromJson(json::Json{{"id", id}, {"location", location}});
}

// Each test calls show() to mount the sheet, drives it by gesture or through the shared
// controller, and then reads size() or the two recording vectors. The controller belongs to the
// fixture, so a second show() in the same test goes on with the same one.
class VpnSheetTest : public ::testing::Test {
 protected:
  // Both the controller and the viewport height passed in props are overwritten here. A test can
  // choose stops, callbacks and data, but not these two.
  void show(VpnSheetProps props, ui::Size window = {400, 720}) {
    props.controller = controller;
    // Drag distances are divided by this height, so 72 px of island movement changes the size by
    // 0.1. It stays 720 even when a test passes a shorter window.
    props.viewportHeight = 720;
    auto data = std::make_shared<VpnSheetData>();
    data->services = {service("paris", "Paris"), service("oslo", "Oslo")};
    data->listServices = data->services;
    data->selectedId = "paris";
    data->onCollapsedHeight = [this](double h) { collapsedHeights.push_back(h); };
    data->onSelect = [this](const ActiveServicePtr& s) { selected.push_back(s->id()); };
    // The recording callbacks exist only in the default data. A test that brings its own data must
    // set onCollapsedHeight or onSelect itself, or the vectors stay as they were.
    if (!props.data) props.data = data;
    tester.pumpWidget(ui::Localizations::create(
                          {.localizations = widget_testing::texts({{"tv_vpn_list", "Services"}}),
                           .child = ui::Align::create({.alignment = ui::Alignment::bottomCenter,
                                                       .child = VpnSheet::create(std::move(props))})}),
                      window);
    tester.pump();
  }
  double size() const { return controller->size(); }
  ui::Finder island() { return find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-island")); }

  ui::WidgetTester tester;
  // Declared after tester because it is built from tester's executor. Members are destroyed in
  // reverse order, so the scope also ends before the tester does.
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<ui::DraggableScrollableController> controller = std::make_shared<ui::DraggableScrollableController>();
  std::vector<double> collapsedHeights;
  std::vector<std::string> selected;
};

// Covers both directions of a tap, with onCollapsed expected only on the way down: the counter is
// still 0 after the opening tap and 1 after the closing one.
TEST_F(VpnSheetTest, ATapOnTheIslandOpensToTheMiddleAndASecondCollapses) {
  int collapsed = 0;
  show({.minSize = 0.3, .maxSize = 0.9, .midSize = 0.6, .onCollapsed = [&] { ++collapsed; }});
  EXPECT_DOUBLE_EQ(size(), 0.3);
  tester.tap(island());
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.6, 1e-9);
  EXPECT_EQ(collapsed, 0);
  tester.tap(island());
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.3, 1e-9);
  EXPECT_EQ(collapsed, 1);
}

// With midSize unset the tap has only two stops to choose from, so 0.3 goes straight to 0.9.
TEST_F(VpnSheetTest, WithoutAMiddleStopATapOpensToTheTop) {
  show({.minSize = 0.3, .maxSize = 0.9});
  tester.tap(island());
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.9, 1e-9);
}

// Three drags in a row on one sheet, each beginning at the stop where the last one ended. The two
// 2000 px drags are far longer than the 720 px viewport, so they check the clamp in the island's
// drag handler as well as the snap.
TEST_F(VpnSheetTest, ASlowIslandDragEndsAtTheNearestStopWithinTheLimits) {
  show({.minSize = 0.3, .maxSize = 0.9, .midSize = 0.6});
  // Up by 0.25 of the area, slowly: nearer to the middle stop.
  tester.drag(island(), {0, -0.25 * 720});
  // The drag adds at most 0.25 to 0.3. A release around 0.55 is 0.05 from the middle stop and 0.25
  // from the collapsed one.
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.6, 1e-9);
  // Far down: never below the collapsed stop.
  tester.drag(island(), {0, 2000});
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.3, 1e-9);
  // Far up: never above the top.
  tester.drag(island(), {0, -2000});
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.9, 1e-9);
}

// The fling covers half the viewport, which would bring 0.3 to about 0.8, nearer to 0.9 than to
// 0.6. Ending at 0.6 shows that a fast release counts stops from the start of the drag and ignores
// the nearest one.
TEST_F(VpnSheetTest, AFastFlingMovesOneStopFromWhereItBegan) {
  show({.minSize = 0.3, .maxSize = 0.9, .midSize = 0.6});
  // Past the middle stop, fast: the middle stop all the same.
  tester.fling(island(), {0, -0.5 * 720}, 2000);
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.6, 1e-9);
}

// The page relies on this height, so the test checks that it equals the laid-out block, that an
// idle frame adds no report, and that a content change adds exactly one.
TEST_F(VpnSheetTest, TheCollapsedBlockReportsItsHeightOnceUntilItChanges) {
  show({.minSize = 0.3, .maxSize = 0.9});
  ASSERT_EQ(collapsedHeights.size(), 1u);
  EXPECT_GT(collapsedHeights[0], 0);
  const ui::Rect block = tester.getRect(find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-a-collapsed")));
  EXPECT_DOUBLE_EQ(collapsedHeights[0], block.height());
  tester.pump(std::chrono::milliseconds(100));
  EXPECT_EQ(collapsedHeights.size(), 1u);
  // With notices the block grows and says so.
  auto data = std::make_shared<VpnSheetData>();
  data->services = {service("paris", "Paris")};
  data->selectedId = "paris";
  data->notices = {ui::SizedBox::create({.height = 40})};
  data->onCollapsedHeight = [this](double h) { collapsedHeights.push_back(h); };
  show({.data = data, .minSize = 0.3, .maxSize = 0.9});
  ASSERT_EQ(collapsedHeights.size(), 2u);
  // The new data adds a single 40 px notice to the block, so the second report should exceed the
  // first by that amount, within half a pixel.
  EXPECT_NEAR(collapsedHeights[1] - collapsedHeights[0], 40, 0.5);
}

// A row tap has two effects in one gesture: onSelect receives the service, then the sheet toggles,
// which from the open position means collapsing.
TEST_F(VpnSheetTest, ChoosingARowSelectsAndCollapses) {
  show({.minSize = 0.3, .maxSize = 0.9});
  controller->jumpTo(0.9);
  // The list shows its groups once it has seen the sheet open, a frame after the jump.
  tester.pumpAndSettle();
  tester.tap(find::text("Oslo"));
  tester.pumpAndSettle();
  EXPECT_EQ(selected, (std::vector<std::string>{"oslo"}));
  EXPECT_NEAR(size(), 0.3, 1e-9);
}

// The handle-only sheet keeps its heading in the tree while hiding it, so finding the element is
// not enough. The test reads the Visibility widgets inside the block as well.
TEST_F(VpnSheetTest, InHandleOnlyModeTheCollapsedSheetShowsItsStripAndHidesTheRest) {
  show({.minSize = 0.1, .maxSize = 0.9, .handleOnly = true});
  const auto heading = find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-a-heading"));
  const auto block = find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-a-collapsed"));
  // True only if every Visibility below the collapsed block is visible. It would also be true if
  // there were none, so the EXPECT_FALSE below is what proves that the wrapper exists.
  auto headingVisible = [&] {
    for (ui::Element* e : tester.elements(find::descendant(block, find::byType<ui::Visibility>()))) {
      if (!static_cast<const ui::Visibility&>(*e->widget()).props.visible) return false;
    }
    return true;
  };
  // The strip and the heading row can both carry this key, depending on the mode. Exactly one
  // match means that the heading row has switched to its other key.
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-a-handle"))).size(), 1u);
  // Kept (its state too) but hidden while collapsed.
  EXPECT_EQ(tester.elements(heading).size(), 1u);
  EXPECT_FALSE(headingVisible());
  // The collapsed block is the strip alone.
  EXPECT_NEAR(tester.getRect(block).height(), VpnSheet::kHandleStripHeight, 0.5);
  tester.tap(find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-a-handle")));
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.9, 1e-9);
  EXPECT_TRUE(headingVisible());
}

// The two windows lie on either side of the 600 px limit: 650 keeps the extras in the collapsed
// block, 580 moves them below it.
TEST_F(VpnSheetTest, OnAVeryShortScreenTheExtrasMoveFromTheCollapsedBlockIntoTheList) {
  auto withExtras = [this] {
    auto data = std::make_shared<VpnSheetData>();
    data->services = {service("paris", "Paris"), service("oslo", "Oslo")};
    data->selectedId = "paris";
    data->activeExtras = {ui::SizedBox::create({.key = ui::ValueKey<std::string>::make("extra"), .height = 30})};
    return data;
  };
  const auto extraInBlock = [&] {
    return tester
        .elements(find::descendant(find::byKey(ui::ValueKey<std::string>::make("vpn-sheet-a-collapsed")),
                                   find::byKey(ui::ValueKey<std::string>::make("extra"))))
        .size();
  };
  show({.data = withExtras(), .minSize = 0.4, .maxSize = 0.9}, {400, 650});
  EXPECT_EQ(extraInBlock(), 1u);
  show({.data = withExtras(), .minSize = 0.4, .maxSize = 0.9}, {400, 580});
  EXPECT_EQ(extraInBlock(), 0u);
  // Still found once in the whole tree, so the extras were moved rather than dropped or doubled.
  EXPECT_EQ(tester.elements(find::byKey(ui::ValueKey<std::string>::make("extra"))).size(), 1u);
}

// Forty services make the list long enough to scroll. The collapsed block is the first item of
// that list, so collapsing without a reset would leave the sheet showing rows from the middle.
TEST_F(VpnSheetTest, TheSheetComesBackToItsTopWhenCollapsingFromAScrolledList) {
  auto data = std::make_shared<VpnSheetData>();
  for (int i = 0; i < 40; ++i) data->services.push_back(service("svc-" + std::to_string(i), "Place " + std::to_string(i)));
  data->listServices = data->services;
  data->selectedId = "svc-0";
  std::shared_ptr<ui::ScrollController> list;
  show({.data = data,
        .minSize = 0.3,
        .maxSize = 0.9,
        .onScrollController = [&](std::shared_ptr<ui::ScrollController> c) { list = std::move(c); }});
  // The sheet's builder hands its scroll controller out while the first frame is built. Everything
  // after this line dereferences it, hence ASSERT rather than EXPECT.
  ASSERT_TRUE(list);
  controller->jumpTo(0.9);
  tester.pump();
  list->jumpTo(200);
  tester.pump();
  tester.tap(island());
  tester.pumpAndSettle();
  EXPECT_NEAR(size(), 0.3, 1e-9);
  EXPECT_DOUBLE_EQ(list->offset(), 0);
}

TEST(ReportHeight, ReportsTheFirstLayoutAndChangesAboveHalfAPixel) {
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::vector<double> heights;
  auto show = [&](double h) {
    // Align lets its child be smaller than the window, so the box really gets the height under
    // test instead of being stretched to the screen.
    tester.pumpWidget(ui::Align::create(
        {.child = ReportHeight::create({.onHeight = [&](double v) { heights.push_back(v); },
                                        .child = ui::SizedBox::create({.width = 10, .height = h})})}));
    tester.pump();
  };
  show(100);
  show(100.4);
  show(100.6);
  show(99.9);
  EXPECT_EQ(heights, (std::vector<double>{100, 100.6, 99.9}));
}

}  // namespace
}  // namespace korvel::app
