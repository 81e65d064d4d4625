// A ListView with an itemBuilder builds, lays out and paints only the rows in and near its
// viewport, however long the list.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/rendering/scroll/render_lazy_list.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet.h"
#include "platform/toolkit/ui/widgets/scroll/lists/lazy_list.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/framework/tests/framework_harness.h"
#include "platform/toolkit/ui/widgets/scroll/tests/scroll_test_rows.h"

namespace korvel::toolkit::ui {
namespace {

using framework_testing::Probe;
using framework_testing::ProbeState;
using scroll_test::key;

constexpr double kView = 720;  // the tester's view height
constexpr double kCache = RenderLazyList::kDefaultCacheExtent;

class LazyListTest : public ::testing::Test {
 protected:
  // A list of `count` rows keyed "row-<i>"; every builder call is counted. Without
  // itemExtent rows are `extentOf(i)` high.
  void showList(int count, std::optional<double> itemExtent, std::function<double(int)> extentOf = nullptr) {
    auto built = builds;
    tester.pumpWidget(ListView::create(
        {.controller = controller,
         .itemExtent = itemExtent,
         .itemCount = count,
         .itemBuilder = [built, extentOf](BuildContext&, int i) -> WidgetPtr {
           built->push_back(i);
           return SizedBox::create({.key = key("row-" + std::to_string(i)),
                                    .height = extentOf ? std::optional<double>(extentOf(i)) : std::nullopt,
                                    .child = ColoredBox::create({.color = Color(0xFF3060A0)})});
         }}));
  }
  bool shown(int i) { return !tester.elements(find::byKey(key("row-" + std::to_string(i)))).empty(); }
  double rowTop(int i) { return tester.getRect(find::byKey(key("row-" + std::to_string(i)))).top; }
  RenderLazyList& list() { return static_cast<RenderLazyList&>(tester.renderObject(find::byType<LazyList>())); }
  std::vector<int> expectedRows(double pixels, double extent) {
    std::vector<int> rows;
    for (int i = std::max(0, int((pixels - kCache) / extent)); i * extent < pixels + kView + kCache; ++i) rows.push_back(i);
    return rows;
  }

  WidgetTester tester;
  std::shared_ptr<ScrollController> controller = std::make_shared<ScrollController>();
  std::shared_ptr<std::vector<int>> builds = std::make_shared<std::vector<int>>();
};

TEST_F(LazyListTest, TenThousandRowsBuildOnlyTheVisibleOnesAndScrollTheWholeExtent) {
  showList(10'000, 50);
  EXPECT_EQ(std::set<int>(builds->begin(), builds->end()).size(), builds->size()) << "no row built twice";
  EXPECT_EQ(*builds, expectedRows(0, 50));
  EXPECT_EQ(list().builtRows(), expectedRows(0, 50));
  EXPECT_DOUBLE_EQ(controller->position().maxScrollExtent(), 10'000 * 50 - kView);
  EXPECT_TRUE(shown(0));
  EXPECT_FALSE(shown(40));
}

TEST_F(LazyListTest, JumpingFarBuildsTheRowsThereAndDropsTheOthers) {
  showList(10'000, 50);
  controller->jumpTo(250'000);
  tester.pump();
  EXPECT_EQ(list().builtRows(), expectedRows(250'000, 50));
  EXPECT_DOUBLE_EQ(rowTop(5000), 0);
  EXPECT_DOUBLE_EQ(rowTop(5003), 150);
  EXPECT_FALSE(shown(0));
  EXPECT_FALSE(shown(19));

  controller->jumpTo(1e9);
  tester.pump();
  EXPECT_DOUBLE_EQ(controller->offset(), 10'000 * 50 - kView);
  EXPECT_TRUE(shown(9999));
  EXPECT_DOUBLE_EQ(tester.getRect(find::byKey(key("row-9999"))).bottom, kView);
}

TEST_F(LazyListTest, RowsThatStayInViewAreNotBuiltAgainWhileScrolling) {
  showList(10'000, 50);
  builds->clear();
  controller->jumpTo(100);  // two rows further
  tester.pump();
  EXPECT_EQ(*builds, (std::vector<int>{20, 21}));
  builds->clear();
  controller->jumpTo(0);
  tester.pump();
  EXPECT_TRUE(builds->empty()) << "rows 0 and 1 were still within the cache extent";
}

TEST_F(LazyListTest, AnimateToAFarOffsetEndsThereWithItsRows) {
  showList(10'000, 50);
  auto done = controller->animateTo(100'000, 1s, Curves::easeInOut);
  tester.pumpAndSettle();
  EXPECT_TRUE(done.isReady());
  EXPECT_DOUBLE_EQ(controller->offset(), 100'000);
  EXPECT_DOUBLE_EQ(rowTop(2000), 0);
  EXPECT_LE(list().builtRows().size(), expectedRows(100'000, 50).size());
}

TEST_F(LazyListTest, WithoutItemExtentTheExtentIsEstimatedFromTheBuiltRows) {
  // Rows of 30 and 50 px alternate: 40 px on average.
  showList(1000, std::nullopt, [](int i) { return i % 2 == 0 ? 30.0 : 50.0; });
  EXPECT_NEAR(controller->position().maxScrollExtent(), 1000 * 40 - kView, 1000 * 1.0);
  EXPECT_DOUBLE_EQ(rowTop(1), 30);
  EXPECT_DOUBLE_EQ(rowTop(2), 80);
  // Far down, rows are placed by the estimate and measured as they are built.
  controller->jumpTo(20'000);
  tester.pump();
  const std::vector<int> rows = list().builtRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.front(), (20'000 - kCache) / 40, 10);
  for (std::size_t k = 1; k < rows.size(); ++k) {
    EXPECT_DOUBLE_EQ(rowTop(rows[k]) - rowTop(rows[k - 1]), rows[k - 1] % 2 == 0 ? 30 : 50);
  }
  // The measured end may differ from the estimate: a second jump lands on the true end.
  controller->jumpTo(1e9);
  tester.pump();
  controller->jumpTo(1e9);
  tester.pump();
  EXPECT_TRUE(shown(999));
  EXPECT_NEAR(tester.getRect(find::byKey(key("row-999"))).bottom, kView, 1.0);
}

TEST_F(LazyListTest, KeyedRowsKeepTheirStateWhenTheirItemsMove) {
  std::vector<std::string> items = {"a", "b", "c"};
  auto show = [&] {
    tester.pumpWidget(ListView::create({.itemCount = int(items.size()),
                                        .itemBuilder = [items](BuildContext&, int i) -> WidgetPtr {
                                          return Probe::create({.key = key(items[std::size_t(i)]),
                                                                .label = items[std::size_t(i)]});
                                        }}));
  };
  show();
  const int a = tester.state<ProbeState>(find::byKey(key("a"))).identity;
  const int c = tester.state<ProbeState>(find::byKey(key("c"))).identity;
  items = {"c", "b", "a"};
  show();
  EXPECT_EQ(tester.state<ProbeState>(find::byKey(key("a"))).identity, a);
  EXPECT_EQ(tester.state<ProbeState>(find::byKey(key("c"))).identity, c);
  EXPECT_LT(tester.getRect(find::byKey(key("c"))).top, tester.getRect(find::byKey(key("a"))).top);
}

TEST_F(LazyListTest, ALazyListInsideTheDraggableSheetScrollsWithIt) {
  auto sheet = std::make_shared<DraggableScrollableController>();
  auto built = builds;
  tester.pumpWidget(Stack::create(
      {.fit = StackFit::expand,
       .children = {DraggableScrollableSheet::create(
           {.initialChildSize = 0.5,
            .controller = sheet,
            .builder = [built](BuildContext&, std::shared_ptr<ScrollController> scroll) -> WidgetPtr {
              return ListView::create({.controller = std::move(scroll),
                                       .itemExtent = 40,
                                       .itemCount = 5000,
                                       .itemBuilder = [built](BuildContext&, int i) -> WidgetPtr {
                                         built->push_back(i);
                                         return ColoredBox::create(
                                             {.key = key("row-" + std::to_string(i)), .color = Color(0xFF3060A0)});
                                       }});
            }})}}));
  // Half the view: 360 px of rows, plus the cache extent below.
  EXPECT_LT(builds->size(), std::size_t((360 + kCache) / 40 + 2));
  EXPECT_NEAR(rowTop(0), kView / 2, 0.5);
  // A drag up first grows the sheet, then scrolls the list.
  tester.dragFrom({200, 500}, {0, -600});
  tester.pumpAndSettle();
  EXPECT_GT(sheet->size(), 0.9);
  EXPECT_TRUE(shown(0) || shown(20));
  EXPECT_LT(list().builtRows().size(), std::size_t((kView + 2 * kCache) / 40 + 2));
}

}  // namespace
}  // namespace korvel::toolkit::ui
