// The list inside a draggable sheet: only the collapsed part shows while the sheet is
// collapsed, the list cannot be scrolled away from its top then, and moving the sheet down
// near its collapsed size brings the list back to the top.

#include <gtest/gtest.h>

#include "app/widgets/home/sheet/tests/sheet_test_services.h"
#include "app/widgets/home/sheet/vpn_route_views.h"
#include "app/widgets/home/sheet/vpn_routes_list.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet.h"
#include "platform/toolkit/ui/widgets/visibility/visibility.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using sheet_testing::service;

// A share of the window's height: 0.2 of 800 is 160 pixels. The sheet gets it as its smallest and
// first size and the list as collapsedSize; the two must agree, or the list would misjudge when
// the sheet is collapsed.
constexpr double kCollapsed = 0.2;

class VpnRoutesListSheetTest : public ::testing::Test {
 protected:
  // Every test starts from a collapsed sheet with twelve services and a 400 pixel box as the part
  // above the list. The builder holds its own reference to the data, so the data outlives this
  // method for later rebuilds.
  void SetUp() override {
    auto data = std::make_shared<VpnSheetData>();
    for (int i = 0; i < 12; ++i)
      data->services.push_back(service({{"id", "s" + std::to_string(i)}, {"location", "city" + std::to_string(i)}}));
    data->listServices = data->services;
    data->onSearchActive = [this](bool active) { searchReports.push_back(active); };
    data->onContentHeight = [this](double h) { contentHeights.push_back(h); };
    tester.pumpWidget(
        ui::Localizations::create(
            {.localizations = widget_testing::texts({}),
             .child = ui::DraggableScrollableSheet::create(
                 {.initialChildSize = kCollapsed,
                  .minChildSize = kCollapsed,
                  .maxChildSize = 1.0,
                  .controller = sheet,
                  .builder = [this, data](ui::BuildContext&,
                                          std::shared_ptr<ui::ScrollController> scroll) -> ui::WidgetPtr {
                    // The sheet creates this controller and hands it to the builder. It is kept so
                    // that tests can scroll the list and read its offset.
                    scrollController = scroll;
                    return VpnRoutesList::create(
                        {.sheetController = sheet,
                         .collapsedSize = kCollapsed,
                         .data = data,
                         .scrollController = scroll,
                         .leading = {ui::SizedBox::create(
                             {.key = ui::ValueKey<std::string>::make("collapsed-part"), .height = 400})}});
                  }})}),
        ui::Size{400, 800});
    tester.pump();
  }
  // Reads the flag on the Visibility widget instead of looking for rows. That widget stays in the
  // tree while the body is hidden, so the lookup works in both states.
  bool bodyVisible() {
    return tester.widget<ui::Visibility>(find::byKey(ui::ValueKey<std::string>::make("vpn-list-body"))).props.visible;
  }

  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<ui::DraggableScrollableController> sheet = std::make_shared<ui::DraggableScrollableController>();
  // Null until the sheet's builder has run, which is why tests check it before they use it.
  std::shared_ptr<ui::ScrollController> scrollController;
  std::vector<bool> searchReports;
  std::vector<double> contentHeights;
};

TEST_F(VpnRoutesListSheetTest, TheBodyShowsOnlyWhileTheSheetIsOpen) {
  EXPECT_TRUE(find::byKey(ui::ValueKey<std::string>::make("collapsed-part")).exists());
  EXPECT_FALSE(bodyVisible());
  sheet->jumpTo(0.9);
  // Two frames after a jump: one for the sheet's new size, and one for whatever the list changes
  // in answer to it.
  tester.pump();
  tester.pump();
  EXPECT_TRUE(bodyVisible());
  EXPECT_TRUE(find::byType<VpnRouteTile>().exists());
  sheet->jumpTo(kCollapsed);
  tester.pump();
  tester.pump();
  EXPECT_FALSE(bodyVisible());
}

TEST_F(VpnRoutesListSheetTest, TheContentHeightCountsTheHiddenGroupsAndStaysWhenTheSheetOpens) {
  // The sheet's highest stop comes from this height: the collapsed part alone would keep
  // the sheet from ever opening.
  ASSERT_FALSE(bodyVisible());
  // One report must have come already, from the collapsed sheet, and there must be no second one
  // before the sheet moves.
  ASSERT_EQ(contentHeights.size(), 1u);
  const double body = tester.getSize(find::byKey(ui::ValueKey<std::string>::make("vpn-list-body"))).height;
  EXPECT_DOUBLE_EQ(body, 0) << "hidden, the groups take no room";
  // 400 is the collapsed part and 20 a low bound for each of the twelve rows, so the report must
  // exceed 640. A height taken from what is laid out now would be 400, because the hidden body
  // measures 0.
  EXPECT_GT(contentHeights[0], 400 + 12 * 20);
  sheet->jumpTo(0.9);
  tester.pump();
  tester.pump();
  ASSERT_TRUE(bodyVisible());
  const double shown = tester.getSize(find::byKey(ui::ValueKey<std::string>::make("collapsed-part"))).height +
                       tester.getSize(find::byKey(ui::ValueKey<std::string>::make("vpn-list-body"))).height;
  // With the sheet open the real heights can be added up. Both the latest report and the very
  // first one must match within half a pixel, so the estimate made while hidden was already right.
  EXPECT_NEAR(contentHeights.back(), shown, 0.5);
  EXPECT_NEAR(contentHeights.front(), contentHeights.back(), 0.5);
}

TEST_F(VpnRoutesListSheetTest, ShrinkingNearTheCollapsedSizeScrollsBackToTheTop) {
  // The sheet is opened first because a collapsed one would send the list straight back to the
  // top.
  sheet->jumpTo(1.0);
  tester.pump();
  tester.pump();
  ASSERT_TRUE(scrollController && scrollController->hasClients());
  scrollController->jumpTo(300);
  tester.pump();
  // Proves that the list really moved; otherwise the final check for 0 would pass without any
  // scrolling back.
  ASSERT_GT(scrollController->offset(), 0);
  // Down to within 32 pixels of the collapsed size (800 * 0.02 = 16 px above it).
  sheet->jumpTo(kCollapsed + 0.02);
  tester.pump();
  tester.pump();
  EXPECT_EQ(scrollController->offset(), 0);
}

TEST_F(VpnRoutesListSheetTest, WhileCollapsedTheListSnapsBackToItsTop) {
  ASSERT_TRUE(scrollController && scrollController->hasClients());
  // The collapsed part alone (400 px) is taller than the collapsed sheet (160 px).
  ASSERT_GT(scrollController->position().maxScrollExtent(), 40);
  // 40 is inside the scroll range, as the assertion above makes sure, so a return to 0 is the
  // list's doing and not the range cutting the jump short.
  scrollController->jumpTo(40);
  tester.pump();
  EXPECT_EQ(scrollController->offset(), 0);
}

TEST_F(VpnRoutesListSheetTest, FocusingTheSearchScrollsItToTheTopAndReportsTheSearch) {
  sheet->jumpTo(1.0);
  tester.pump();
  tester.pump();
  const ui::Finder field = find::byKey(ui::ValueKey<std::string>::make("vpn-routes-search"));
  ASSERT_TRUE(field.exists());
  // The field sits below the 400 pixel part, so the list needs more than 400 pixels of scroll
  // range to bring it to the top.
  ASSERT_GT(scrollController->position().maxScrollExtent(), 400);
  tester.tap(field);
  tester.pump();
  // Gives the scroll time to finish before the offset is read.
  tester.pump(std::chrono::milliseconds(300));
  // Nothing has been typed yet: focus alone reports the search as active, and does so once.
  EXPECT_EQ(searchReports, (std::vector<bool>{true}));
  // The field (below the 400 px collapsed part, inset 8 from its box) now stands at the top.
  EXPECT_NEAR(scrollController->offset(), 400, 1);
}

}  // namespace
}  // namespace korvel::app
