#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/focus/focus_traversal_group.h"
#include "platform/toolkit/ui/widgets/focus/shortcuts.h"
#include "platform/toolkit/ui/widgets/focus/tests/focus_test_widgets.h"

namespace korvel::toolkit::ui {
namespace {

using focus_testing::focused;
using focus_testing::grid;

// The labels focused after each key of `keys`.
std::vector<std::string> walk(WidgetTester& tester, const std::vector<std::pair<LogicalKey, int>>& keys) {
  std::vector<std::string> out;
  for (const auto& [key, modifiers] : keys) {
    tester.sendKeyEvent(key, modifiers);
    out.push_back(focused(tester));
  }
  return out;
}

TEST(FocusTraversalTest, TabWalksTheGridInReadingOrderAndWraps) {
  WidgetTester tester;
  tester.pumpWidget(grid(2, 3));
  const auto tab = std::make_pair(LogicalKey::tab, 0);
  EXPECT_EQ(walk(tester, {tab, tab, tab, tab, tab, tab, tab}),
            (std::vector<std::string>{"r0c0", "r0c1", "r0c2", "r1c0", "r1c1", "r1c2", "r0c0"}));
  const auto back = std::make_pair(LogicalKey::tab, kShiftModifier);
  EXPECT_EQ(walk(tester, {back, back}), (std::vector<std::string>{"r1c2", "r1c1"}));
}

TEST(FocusTraversalTest, ArrowsPickTheNearestControlInTheirDirection) {
  WidgetTester tester;
  tester.pumpWidget(grid(3, 3));
  // Nothing focused: down goes to the first control.
  EXPECT_TRUE(tester.sendKeyEvent(LogicalKey::arrowDown));
  EXPECT_EQ(focused(tester), "r0c0");
  EXPECT_EQ(walk(tester, {{LogicalKey::arrowRight, 0},
                          {LogicalKey::arrowDown, 0},
                          {LogicalKey::arrowDown, 0},
                          {LogicalKey::arrowRight, 0},
                          {LogicalKey::arrowUp, 0},
                          {LogicalKey::arrowLeft, 0},
                          {LogicalKey::arrowLeft, 0}}),
            (std::vector<std::string>{"r0c1", "r1c1", "r2c1", "r2c2", "r1c2", "r1c1", "r1c0"}));
  // At the edge nothing lies that way: the focus stays and the key goes on unhandled.
  EXPECT_FALSE(tester.sendKeyEvent(LogicalKey::arrowLeft));
  EXPECT_EQ(focused(tester), "r1c0");
}

TEST(FocusTraversalTest, ArrowsPreferTheColumnOverACloserDiagonal) {
  // Up from "below" goes to "wide" (above it, in its column band) although "small" (up and
  // to the right, outside the band) is nearer.
  WidgetTester tester;
  auto box = [](const std::string& label, double w, double h) {
    return Focus::create({.debugLabel = label, .child = SizedBox::create({.width = w, .height = h})});
  };
  tester.pumpWidget(Column::create(
      {.mainAxisSize = MainAxisSize::min,
       .crossAxisAlignment = CrossAxisAlignment::start,
       .children = {
           Row::create({.mainAxisSize = MainAxisSize::min,
                        .crossAxisAlignment = CrossAxisAlignment::end,
                        .children = {box("wide", 200, 80), SizedBox::create({.width = 10}), box("small", 40, 20)}}),
           Row::create({.mainAxisSize = MainAxisSize::min,
                        .children = {SizedBox::create({.width = 150}), box("below", 40, 40)}})}}));
  focus_testing::nodeNamed(tester, "below")->requestFocus();
  tester.pump();
  ASSERT_EQ(focused(tester), "below");
  tester.sendKeyEvent(LogicalKey::arrowUp);
  EXPECT_EQ(focused(tester), "wide");
}

TEST(FocusTraversalTest, GroupsAreFinishedBeforeTheNextGroupStarts) {
  // Two columns side by side: reading order alone would go across the rows; as groups
  // each column is walked to its end first.
  WidgetTester tester;
  auto column = [](const std::string& prefix) {
    return FocusTraversalGroup::create(
        {.child =
             Column::create({.mainAxisSize = MainAxisSize::min,
                             .children = {focus_testing::focusBox(prefix + "1"), focus_testing::focusBox(prefix + "2"),
                                          focus_testing::focusBox(prefix + "3")}})});
  };
  tester.pumpWidget(Row::create({.mainAxisSize = MainAxisSize::min,
                                 .crossAxisAlignment = CrossAxisAlignment::start,
                                 .children = {column("a"), column("b")}}));
  const auto tab = std::make_pair(LogicalKey::tab, 0);
  EXPECT_EQ(walk(tester, {tab, tab, tab, tab, tab, tab}),
            (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2", "b3"}));
}

TEST(FocusTraversalTest, RightToLeftReadsRowsFromTheRight) {
  WidgetTester tester;
  tester.pumpWidget(Directionality::create({.textDirection = TextDirection::rtl, .child = grid(1, 3)}));
  const auto tab = std::make_pair(LogicalKey::tab, 0);
  // The row is laid out from the right in RTL: r0c0 is rightmost and comes first.
  EXPECT_EQ(walk(tester, {tab, tab, tab}), (std::vector<std::string>{"r0c0", "r0c1", "r0c2"}));
}

TEST(FocusTraversalTest, ShortcutsRebindKeysForTheirSubtree) {
  // A television frame: arrow down means "next", arrow up "previous", whatever the
  // geometry.
  WidgetTester tester;
  tester.pumpWidget(Shortcuts::create(
      {.shortcuts = ShortcutMap{{SingleActivator{.trigger = LogicalKey::arrowDown}, intent<NextFocusIntent>()},
                                {SingleActivator{.trigger = LogicalKey::arrowUp}, intent<PreviousFocusIntent>()}},
       .child = grid(1, 3)}));
  EXPECT_EQ(walk(tester, {{LogicalKey::arrowDown, 0}, {LogicalKey::arrowDown, 0}, {LogicalKey::arrowUp, 0}}),
            (std::vector<std::string>{"r0c0", "r0c1", "r0c0"}));
}

TEST(FocusTraversalTest, SkippedAndDisabledNodesAreNotVisited) {
  WidgetTester tester;
  auto box = [](const std::string& label, std::optional<bool> can, std::optional<bool> skip) {
    return Focus::create({.canRequestFocus = can,
                          .skipTraversal = skip,
                          .debugLabel = label,
                          .child = SizedBox::create({.width = 50, .height = 50})});
  };
  tester.pumpWidget(
      Row::create({.mainAxisSize = MainAxisSize::min,
                   .children = {box("a", {}, {}), box("off", false, {}), box("skip", {}, true), box("b", {}, {})}}));
  const auto tab = std::make_pair(LogicalKey::tab, 0);
  EXPECT_EQ(walk(tester, {tab, tab, tab}), (std::vector<std::string>{"a", "b", "a"}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
