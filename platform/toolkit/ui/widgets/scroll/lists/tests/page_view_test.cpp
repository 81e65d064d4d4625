#include "platform/toolkit/ui/widgets/scroll/lists/page_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/scroll/tests/scroll_test_rows.h"

namespace korvel::toolkit::ui {
namespace {

using scroll_test::rows;

// Four 400 px pages in the 400 x 720 view.
TEST(PageViewTest, ASlowSwipeSettlesOnTheNearestPageAndAFlingTurnsOne) {
  WidgetTester tester;
  auto controller = std::make_shared<ScrollController>();
  std::vector<int> changes;
  tester.pumpWidget(PageView::create({.controller = controller,
                                      .onPageChanged = [&](int page) { changes.push_back(page); },
                                      .children = rows(4, 100, "page-", true)}));
  // 150 px of 400: back to page 0.
  tester.dragFrom({300, 300}, {-150, 0});
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(controller->offset(), 0);
  // 250 px: on to page 1.
  tester.dragFrom({300, 300}, {-250, 0});
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(controller->offset(), 400);
  // A short fast fling still turns one page.
  tester.flingFrom({300, 300}, {-60, 0}, 1500);
  tester.pumpAndSettle();
  EXPECT_DOUBLE_EQ(controller->offset(), 800);
  EXPECT_EQ(tester.getRect(find::byKey(scroll_test::key("page-2"))).left, 0);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), 2);
}

}  // namespace
}  // namespace korvel::toolkit::ui
