#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/tv/tv_focus.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/tv/tv_focusable.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

KeyRef named(const std::string& name) { return ValueKey<std::string>::make(name); }

WidgetPtr tile(const std::string& name) {
  return SizedBox::create({.key = named(name), .width = 200, .height = 40,
                           .child = ColoredBox::create({.color = Color(0xFF203050)})});
}

class TvFocusTest : public ::testing::Test {
 protected:
  TvFocusTest() { TvDeviceTesting::reset(); }
  ~TvFocusTest() override { TvDeviceTesting::reset(); }

  // TV mode on, after the tester made its binding current (the switch sets the highlight
  // strategy on it).
  void tvModeOn() { ASSERT_TRUE(TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"})); }

  // Three controls in a column under the TV frame; each press is counted by name.
  void showColumn(bool autofocusFirst = true) {
    auto control = [this](const std::string& name, bool autofocus) {
      return TvFocusable::create({.onTap = [this, name] { ++presses[name]; },
                                  .borderRadius = 18,
                                  .autofocus = autofocus,
                                  .focusNode = nodes[name],
                                  .child = tile(name)});
    };
    for (const char* name : {"a", "b", "c"}) {
      nodes[name] = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = name});
    }
    tester.pumpWidget(TvShell::create({.child = Column::create({.children = {
                                                                    control("a", autofocusFirst),
                                                                    control("b", false),
                                                                    control("c", false),
                                                                }})}));
    tester.pumpAndSettle();
  }

  std::string focused() {
    for (auto& [name, node] : nodes) {
      if (node->hasPrimaryFocus()) return name;
    }
    return "";
  }

  Color pixel(Offset at) { return Color(tester.view().frame().pixel(int(at.dx), int(at.dy))); }
  // Whether the ring's border is drawn on the left edge of `box` (half way down).
  bool ringOn(const Rect& box) { return pixel({box.left + 1, box.center().dy}) == TvFocus::kColor; }
  // Whether the ring is drawn around the control named `name`.
  bool ringShown(const std::string& name) { return ringOn(tester.getRect(find::byKey(named(name)))); }

  WidgetTester tester{WidgetTesterOptions{.size = {1920, 1080}}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::map<std::string, FocusNodePtr> nodes;
  std::map<std::string, int> presses;
};

TEST_F(TvFocusTest, OutsideTvModeTheShellAddsNothing) {
  double inset = -1;
  Size seen;
  tester.pumpWidget(TvShell::create({.child = Builder::create({.builder = [&](BuildContext& context) {
                                       inset = TvShell::bottomInset(context);
                                       seen = MediaQuery::sizeOf(context);
                                       return SizedBox::expand(nullptr, named("content"));
                                     }})}));
  EXPECT_EQ(inset, 0);
  EXPECT_EQ(seen, Size(1920, 1080));
  EXPECT_EQ(tester.getSize(find::byKey(named("content"))), Size(1920, 1080));
}

TEST_F(TvFocusTest, InTvModeTheAppIsACentredColumnWithLargerInsets) {
  tvModeOn();
  double inset = -1;
  EdgeInsets padding;
  tester.pumpWidget(TvShell::create({.child = Builder::create({.builder = [&](BuildContext& context) {
                                       inset = TvShell::bottomInset(context);
                                       padding = MediaQuery::paddingOf(context);
                                       return SizedBox::expand(nullptr, named("content"));
                                     }})}));
  EXPECT_EQ(tester.getRect(find::byKey(named("content"))), Rect::fromLTWH((1920 - 560) / 2.0, 0, 560, 1080));
  EXPECT_DOUBLE_EQ(padding.top, 54);
  EXPECT_DOUBLE_EQ(padding.bottom, 54);
  EXPECT_DOUBLE_EQ(inset, 54);
}

TEST_F(TvFocusTest, TheColumnIsNinetyPercentOfANarrowScreen) {
  tvModeOn();
  tester.pumpWidget(TvShell::create({.child = SizedBox::expand(nullptr, named("content"))}), Size(500, 800));
  EXPECT_DOUBLE_EQ(tester.getSize(find::byKey(named("content"))).width, 450);
}

TEST_F(TvFocusTest, ArrowKeysMoveToTheNextAndPreviousControl) {
  tvModeOn();
  showColumn();
  EXPECT_EQ(focused(), "a");
  const std::vector<std::pair<LogicalKey, std::string>> steps{
      {LogicalKey::arrowDown, "b"}, {LogicalKey::arrowDown, "c"}, {LogicalKey::arrowUp, "b"},
      {LogicalKey::arrowUp, "a"},
  };
  for (const auto& [key, expected] : steps) {
    EXPECT_TRUE(tester.sendKeyEvent(key)) << key;
    tester.pump();
    EXPECT_EQ(focused(), expected) << "after " << key;
  }
}

TEST_F(TvFocusTest, ActivationKeysPressTheFocusedControl) {
  tvModeOn();
  showColumn();
  const std::vector<LogicalKey> activating{LogicalKey::enter, LogicalKey::numpadEnter, LogicalKey::space,
                                           LogicalKey::select, TvKeys::gameButtonA};
  for (LogicalKey key : activating) {
    presses.clear();
    EXPECT_TRUE(tester.sendKeyEvent(key)) << key;
    tester.pump();
    EXPECT_EQ(presses["a"], 1) << key;
    EXPECT_EQ(presses["b"], 0) << key;
  }
}

TEST_F(TvFocusTest, RepeatsAndOtherKeysDoNotPress) {
  tvModeOn();
  showColumn();
  tester.sendKeyDownEvent(LogicalKey::enter);
  presses.clear();
  tester.sendKeyRepeatEvent(LogicalKey::enter);
  tester.sendKeyUpEvent(LogicalKey::enter);
  tester.sendKeyEvent(LogicalKey::character(U'x'));
  tester.sendKeyEvent(LogicalKey::escape);
  tester.pump();
  EXPECT_EQ(presses["a"], 0);
}

TEST_F(TvFocusTest, TheRingFollowsTheFocusInTvMode) {
  tvModeOn();
  showColumn();
  EXPECT_TRUE(ringShown("a"));
  EXPECT_FALSE(ringShown("b"));
  tester.sendKeyEvent(LogicalKey::arrowDown);
  tester.pump();
  EXPECT_FALSE(ringShown("a"));
  EXPECT_TRUE(ringShown("b"));
}

TEST_F(TvFocusTest, OutsideTvModeAutofocusDoesNotTakeTheFocus) {
  showColumn();
  EXPECT_EQ(focused(), "");
}

TEST_F(TvFocusTest, AControlWithoutActionIsDisabled) {
  tvModeOn();
  auto node = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "off"});
  tester.pumpWidget(TvShell::create({.child = Column::create({.children = {
                                         TvFocusable::create({.autofocus = true,
                                                              .focusNode = node,
                                                              .semanticLabel = std::string("Off"),
                                                              .child = tile("off")}),
                                     }})}));
  tester.pumpAndSettle();
  EXPECT_FALSE(node->hasFocus());
  node->requestFocus();
  tester.pump();
  EXPECT_FALSE(node->hasFocus());
  EXPECT_FALSE(ringShown("off"));
  SemanticsTester semantics(tester);
  EXPECT_TRUE(semantics.contains({.label = "Off", .button = true, .enabled = false})) << semantics.dump();
}

TEST_F(TvFocusTest, ALabelledControlIsAnnouncedAsAButtonAndTappable) {
  int taps = 0;
  tester.pumpWidget(TvFocusable::create({.onTap = [&] { ++taps; },
                                         .semanticLabel = std::string("Open"),
                                         .child = tile("open")}));
  SemanticsTester semantics(tester);
  EXPECT_TRUE(semantics.contains({.label = "Open", .button = true, .enabled = true}));
  semantics.tap({.label = "Open", .button = true});
  EXPECT_EQ(taps, 1);
}

TEST_F(TvFocusTest, TheRingShowsWhileTheFocusIsInsideAndIsSkippedByTraversal) {
  tvModeOn();
  auto inner = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "inner"});
  auto other = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "other"});
  tester.pumpWidget(TvShell::create({.child = Column::create({.children = {
                                         TvFocusRing::create({.borderRadius = 28,
                                                              .child = TextButton::create({
                                                                  .onPressed = [] {},
                                                                  .child = Text::create({.data = "Inner"}),
                                                              })}),
                                         TvFocusable::create({.onTap = [] {}, .focusNode = other, .child = tile("other")}),
                                     }})}));
  tester.pumpAndSettle();
  auto ringShownOnButton = [&] { return ringOn(tester.getRect(find::byType<TvFocusRing>())); };
  EXPECT_FALSE(ringShownOnButton());
  // Down from nothing focused goes to the first control: the button inside the ring, not the ring.
  tester.sendKeyEvent(LogicalKey::arrowDown);
  tester.pump();
  EXPECT_FALSE(other->hasFocus());
  EXPECT_TRUE(ringShownOnButton());
  tester.sendKeyEvent(LogicalKey::arrowDown);
  tester.pump();
  EXPECT_TRUE(other->hasPrimaryFocus());
  EXPECT_FALSE(ringShownOnButton());
}

// The border lies in front of the control along its edge; the glow lies only outside it:
// neither an opaque face nor what shows through a see-through one is tinted.
TEST_F(TvFocusTest, TheGlowStaysOutsideTheControlAndTheBorderLiesOnItsEdge) {
  tvModeOn();
  auto solid = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "solid"});
  auto clear = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "clear"});
  tester.pumpWidget(TvShell::create({.child = Column::create({
                                         .mainAxisAlignment = MainAxisAlignment::center,
                                         .children = {
                                             TvFocusable::create({.onTap = [] {}, .borderRadius = 18,
                                                                  .focusNode = solid, .child = tile("solid")}),
                                             SizedBox::create({.height = 80}),
                                             TvFocusable::create({.onTap = [] {}, .borderRadius = 18,
                                                                  .focusNode = clear,
                                                                  .child = SizedBox::create({.key = named("clear"),
                                                                                             .width = 200,
                                                                                             .height = 40})}),
                                         }})}));
  tester.pumpAndSettle();
  const Rect box = tester.getRect(find::byKey(named("solid")));
  const Rect see = tester.getRect(find::byKey(named("clear")));
  const Color backdrop = pixel({see.left - 120, see.center().dy});
  for (const auto& [node, focusedBox, otherBox] :
       {std::tuple{solid, box, see}, std::tuple{clear, see, box}}) {
    node->requestFocus();
    tester.pump();
    EXPECT_TRUE(ringOn(focusedBox));
    EXPECT_FALSE(ringOn(otherBox));
    // Just outside the edge the glow lifts the backdrop towards the focus colour.
    const Color glow = pixel({focusedBox.left - 3, focusedBox.center().dy});
    EXPECT_GT(glow.blue(), backdrop.blue() + 20) << glow;
    EXPECT_GT(glow.green(), backdrop.green() + 10) << glow;
  }
  // Inside, a few pixels in from the border, nothing of the ring: the solid face keeps its
  // colour and the see-through control shows the backdrop unchanged.
  EXPECT_EQ(pixel({see.left + 6, see.center().dy}), backdrop);
  EXPECT_EQ(pixel(see.center()), backdrop);
  solid->requestFocus();
  tester.pump();
  EXPECT_EQ(pixel({box.left + 6, box.center().dy}), Color(0xFF203050));
  EXPECT_EQ(pixel({box.center().dx, box.top + 6}), Color(0xFF203050));
  EXPECT_EQ(pixel(box.center()), Color(0xFF203050));
}

TEST(TvFocusDecorationTest, BorderAndGlowInTheFocusColour) {
  const BoxDecoration d = TvFocus::decoration(18);
  ASSERT_TRUE(d.border.has_value());
  EXPECT_EQ(d.border->top.color, Color(0xFF8FB0FF));
  EXPECT_EQ(d.border->top.width, 3);
  EXPECT_TRUE(d.border->isUniform());
  ASSERT_EQ(d.boxShadow.size(), 1u);
  EXPECT_EQ(d.boxShadow[0].color, Color(0x668FB0FF));
  EXPECT_EQ(d.boxShadow[0].offset, Offset(0, 0));
  EXPECT_EQ(d.boxShadow[0].blurRadius, 14);
  EXPECT_EQ(d.boxShadow[0].spreadRadius, 1);
}

}  // namespace
}  // namespace korvel::app
