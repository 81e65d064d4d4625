#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/focus/focus_highlight.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/focus/tests/focus_test_widgets.h"

namespace korvel::toolkit::ui {
namespace {

using focus_testing::Counts;
using focus_testing::focused;
using focus_testing::focusOf;
using focus_testing::grid;

struct ActivationCase {
  const char* name;
  LogicalKey key;
  int modifiers;
  bool activates;
  // Parameters print as their name (not as raw bytes).
  friend void PrintTo(const ActivationCase& c, std::ostream* out) { *out << c.name; }
};

class ActivationKeyTest : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(ActivationKeyTest, ActivatesTheFocusedControl) {
  const ActivationCase& c = GetParam();
  WidgetTester tester;
  auto counts = std::make_shared<Counts>();
  tester.pumpWidget(grid(1, 2, counts));
  tester.sendKeyEvent(LogicalKey::tab);
  tester.sendKeyEvent(LogicalKey::tab);
  ASSERT_EQ(focused(tester), "r0c1");
  EXPECT_EQ(tester.sendKeyEvent(c.key, c.modifiers), c.activates);
  EXPECT_EQ((*counts)["r0c1"], c.activates ? 1 : 0);
  EXPECT_EQ((*counts)["r0c0"], 0);
}

INSTANTIATE_TEST_SUITE_P(ActivationKeys, ActivationKeyTest,
                         ::testing::Values(ActivationCase{"Enter", LogicalKey::enter, 0, true},
                                           ActivationCase{"NumpadEnter", LogicalKey::numpadEnter, 0, true},
                                           ActivationCase{"Space", LogicalKey::space, 0, true},
                                           ActivationCase{"Select", LogicalKey::select, 0, true},
                                           ActivationCase{"ShiftEnter", LogicalKey::enter, kShiftModifier, false},
                                           ActivationCase{"LetterA", LogicalKey::character(U'a'), 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FocusManagerTest, HoldingEnterActivatesOnce) {
  WidgetTester tester;
  auto counts = std::make_shared<Counts>();
  tester.pumpWidget(grid(1, 1, counts));
  tester.sendKeyEvent(LogicalKey::tab);
  tester.sendKeyDownEvent(LogicalKey::enter);
  EXPECT_FALSE(tester.sendKeyRepeatEvent(LogicalKey::enter));
  EXPECT_FALSE(tester.sendKeyRepeatEvent(LogicalKey::enter));
  tester.sendKeyUpEvent(LogicalKey::enter);
  EXPECT_EQ((*counts)["r0c0"], 1);
}

TEST(FocusManagerTest, KeyEventsBubbleUpTheFocusChain) {
  WidgetTester tester;
  std::vector<std::string> log;
  KeyEventResult innerAnswer = KeyEventResult::ignored;
  auto handler = [&](const std::string& name, KeyEventResult answer) {
    return [&log, name, answer](FocusNode&, const KeyEvent& e) {
      if (e.isDown()) log.push_back(name);
      return answer;
    };
  };
  auto build = [&] {
    return Focus::create(
        {.onKeyEvent = handler("outer", KeyEventResult::handled),
         .debugLabel = "outer",
         .child = Focus::create(
             {.autofocus = true,
              .onKeyEvent = [&](FocusNode& n, const KeyEvent& e) { return handler("inner", innerAnswer)(n, e); },
              .debugLabel = "inner",
              .child = SizedBox::create({.width = 10, .height = 10})})});
  };
  tester.pumpWidget(build());
  ASSERT_EQ(focused(tester), "inner");

  EXPECT_TRUE(tester.sendKeyEvent(LogicalKey::character(U'x')));
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));

  log.clear();
  innerAnswer = KeyEventResult::handled;
  EXPECT_TRUE(tester.sendKeyEvent(LogicalKey::character(U'x')));
  EXPECT_EQ(log, (std::vector<std::string>{"inner"}));

  // Skipping the rest: nobody above is asked, not even the default bindings, and the key
  // counts as not handled.
  log.clear();
  innerAnswer = KeyEventResult::skipRemainingHandlers;
  EXPECT_FALSE(tester.sendKeyEvent(LogicalKey::tab));
  EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
  EXPECT_EQ(focused(tester), "inner");
}

TEST(FocusManagerTest, KeyboardHandlersSeeEveryKeyBeforeTheFocusChain) {
  WidgetTester tester;
  auto counts = std::make_shared<Counts>();
  tester.pumpWidget(grid(1, 1, counts));
  std::vector<std::string> seen;
  focusOf(tester).keyboard().addHandler([&](const KeyEvent& e) {
    seen.push_back(std::string(toString(e.type)) + " " + e.logicalKey.debugName());
    return false;
  });
  tester.sendKeyEvent(LogicalKey::tab);
  EXPECT_TRUE(tester.sendKeyEvent(LogicalKey::enter));
  EXPECT_EQ(seen, (std::vector<std::string>{"down Tab", "up Tab", "down Enter", "up Enter"}));
  EXPECT_EQ((*counts)["r0c0"], 1);
}

TEST(FocusManagerTest, HighlightModeFollowsTheLastInput) {
  WidgetTester tester;
  tester.pumpWidget(GestureDetector::create({.onTap = [] {}, .child = grid(1, 2)}));
  FocusManager& focus = focusOf(tester);
  std::vector<FocusHighlightMode> changes;
  focus.addHighlightModeListener([&](FocusHighlightMode m) { changes.push_back(m); });

  EXPECT_EQ(focus.highlightMode(), FocusHighlightMode::traditional);
  tester.tapAt({10, 10});
  EXPECT_EQ(focus.highlightMode(), FocusHighlightMode::touch);
  tester.sendKeyEvent(LogicalKey::tab);
  EXPECT_EQ(focus.highlightMode(), FocusHighlightMode::traditional);
  tester.startGesture({10, 10}, PointerDeviceKind::mouse).up();
  EXPECT_EQ(focus.highlightMode(), FocusHighlightMode::touch);
  EXPECT_EQ(changes, (std::vector<FocusHighlightMode>{FocusHighlightMode::touch, FocusHighlightMode::traditional,
                                                      FocusHighlightMode::touch}));

  // A television: always shown, whatever is pressed.
  focus.setHighlightStrategy(FocusHighlightStrategy::alwaysTraditional);
  EXPECT_EQ(focus.highlightMode(), FocusHighlightMode::traditional);
  tester.tapAt({10, 10});
  EXPECT_EQ(focus.highlightMode(), FocusHighlightMode::traditional);
  // Back to automatic: the last input (a tap) decides.
  focus.setHighlightStrategy(FocusHighlightStrategy::automatic);
  EXPECT_EQ(focus.highlightMode(), FocusHighlightMode::touch);
}

TEST(FocusManagerTest, FocusListenersAreToldAfterTheChange) {
  WidgetTester tester;
  std::vector<std::string> log;
  tester.pumpWidget(Row::create(
      {.mainAxisSize = MainAxisSize::min,
       .children = {
           Focus::create({.onFocusChange = [&](bool f) { log.push_back(std::string("a:") + (f ? "in" : "out")); },
                          .debugLabel = "a",
                          .child = SizedBox::create({.width = 20, .height = 20})}),
           Focus::create({.onFocusChange = [&](bool f) { log.push_back(std::string("b:") + (f ? "in" : "out")); },
                          .debugLabel = "b",
                          .child = SizedBox::create({.width = 20, .height = 20})})}}));
  int managerChanges = 0;
  focusOf(tester).addListener([&] { ++managerChanges; });
  tester.sendKeyEvent(LogicalKey::tab);
  tester.sendKeyEvent(LogicalKey::tab);
  EXPECT_EQ(log, (std::vector<std::string>{"a:in", "a:out", "b:in"}));
  EXPECT_EQ(managerChanges, 2);
}

}  // namespace
}  // namespace korvel::toolkit::ui

namespace korvel::toolkit::ui {
namespace {

TEST(FocusRingTest, ANodeThatNeverTakesTheFocusTracksTheFocusInside) {
  // A ring around a button: not focusable itself, skipped by traversal, yet told when the
  // focus enters or leaves what it wraps.
  WidgetTester tester;
  std::vector<bool> ring;
  tester.pumpWidget(Row::create(
      {.mainAxisSize = MainAxisSize::min,
       .children = {focus_testing::focusBox("before"),
                    Focus::create({.onFocusChange = [&](bool inside) { ring.push_back(inside); },
                                   .canRequestFocus = false,
                                   .skipTraversal = true,
                                   .debugLabel = "ring",
                                   .child = focus_testing::focusBox("button")}),
                    focus_testing::focusBox("after")}}));
  const std::vector<std::string> expected{"before", "button", "after", "before"};
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    tester.sendKeyEvent(LogicalKey::tab);
    order.push_back(focused(tester));
  }
  EXPECT_EQ(order, expected);
  EXPECT_EQ(ring, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
