#include "platform/toolkit/ui/widgets/input/gesture_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/input/listener.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::toolkit::ui {
namespace {

KeyRef key(const std::string& name) { return ValueKey<std::string>::make(name); }

// A 200 x 200 detector over a coloured box (which takes hits) at the top-left of the view
// that logs its gestures.
class GestureDetectorTest : public ::testing::Test {
 protected:
  void show(GestureDetectorProps props) {
    props.key = key("pad");
    props.child =
        SizedBox::create({.width = 200, .height = 200, .child = ColoredBox::create({.color = Color(0xFF3060A0)})});
    tester.pumpWidget(Align::create({.alignment = Alignment::topLeft, .child = GestureDetector::create(props)}));
  }
  GestureDetectorProps tapAndVerticalDrag() {
    return {.onTapDown = [this](const TapDownDetails&) { log.push_back("tapDown"); },
            .onTap = [this] { log.push_back("tap"); },
            .onTapCancel = [this] { log.push_back("tapCancel"); },
            .onVerticalDragStart = [this](const DragStartDetails&) { log.push_back("dragStart"); },
            .onVerticalDragUpdate = [this](const DragUpdateDetails& d) { dragged += d.primaryDelta.value_or(0); },
            .onVerticalDragEnd =
                [this](const DragEndDetails& d) {
                  log.push_back("dragEnd");
                  velocity = d.primaryVelocity.value_or(0);
                }};
  }

  WidgetTester tester;
  std::vector<std::string> log;
  double dragged = 0;
  double velocity = 0;
};

TEST_F(GestureDetectorTest, ATapIsATap) {
  show(tapAndVerticalDrag());
  tester.tap(find::byKey(key("pad")));
  EXPECT_EQ(log, (std::vector<std::string>{"tapDown", "tap"}));
  EXPECT_EQ(dragged, 0);
}

TEST_F(GestureDetectorTest, MovingPastTheSlopMakesADragAndCancelsTheTap) {
  show(tapAndVerticalDrag());
  // Held long enough for the tap to show its press, then dragged.
  TestGesture g = tester.startGesture({100, 50});
  tester.pump(150ms);
  for (int i = 1; i <= 10; ++i) {
    tester.pump(10ms);
    g.moveTo({100, 50 + 10.0 * i});
  }
  g.up();
  EXPECT_EQ(log, (std::vector<std::string>{"tapDown", "tapCancel", "dragStart", "dragEnd"}));
  // The drag starts where the slop was passed: the movement within it is not reported.
  EXPECT_NEAR(dragged, 100 - kTouchSlop, 10.0);
  EXPECT_GT(dragged, 0);
}

TEST_F(GestureDetectorTest, AFlingReportsItsVelocity) {
  show(tapAndVerticalDrag());
  tester.fling(find::byKey(key("pad")), {0, -150}, 1200);
  ASSERT_EQ(log.back(), "dragEnd");
  EXPECT_NEAR(velocity, -1200, 150);
  EXPECT_LT(dragged, -100);
}

TEST_F(GestureDetectorTest, AHeldPressIsALongPressAndNoTap) {
  auto props = tapAndVerticalDrag();
  props.onLongPress = [this] { log.push_back("longPress"); };
  show(props);
  tester.longPress(find::byKey(key("pad")));
  EXPECT_EQ(log, (std::vector<std::string>{"tapDown", "tapCancel", "longPress"}));
}

TEST_F(GestureDetectorTest, CallbacksOfARebuiltDetectorAreTheNewOnes) {
  show({.onTap = [this] { log.push_back("old"); }});
  show({.onTap = [this] { log.push_back("new"); }});
  tester.tap(find::byKey(key("pad")));
  EXPECT_EQ(log, (std::vector<std::string>{"new"}));
}

// Two listeners stacked over the same spot: which get a press at it.
struct StackCase {
  const char* name;
  // Wraps the top listener (and says how it takes part in hit testing).
  std::function<WidgetPtr(WidgetPtr top)> wrapTop;
  HitTestBehavior topBehavior;
  bool topHasChild;
  bool topGets;
  bool bottomGets;
  // Parameters print as their name (not as raw bytes).
  friend void PrintTo(const StackCase& c, std::ostream* out) { *out << c.name; }
};

class StackedPointerTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackedPointerTest, PressesReachTheListenersTheBehaviourAllows) {
  const StackCase& c = GetParam();
  WidgetTester tester;
  bool top = false;
  bool bottom = false;
  auto box = [] { return SizedBox::create({.width = 100, .height = 100}); };
  // The bottom listener hit-tests as opaque: any press inside reaches it unless stopped.
  WidgetPtr bottomWidget = Listener::create({.onPointerDown = [&](const PointerEvent&) { bottom = true; },
                                             .behavior = HitTestBehavior::opaque,
                                             .child = box()});
  WidgetPtr topWidget = Listener::create({.onPointerDown = [&](const PointerEvent&) { top = true; },
                                          .behavior = c.topBehavior,
                                          .child = c.topHasChild ? box() : nullptr});
  if (!c.topHasChild) topWidget = SizedBox::create({.width = 100, .height = 100, .child = topWidget});
  if (c.wrapTop) topWidget = c.wrapTop(topWidget);
  tester.pumpWidget(Align::create(
      {.alignment = Alignment::topLeft, .child = Stack::create({.children = {bottomWidget, topWidget}})}));
  tester.tapAt({50, 50});
  EXPECT_EQ(top, c.topGets);
  EXPECT_EQ(bottom, c.bottomGets);
}

INSTANTIATE_TEST_SUITE_P(
    Behaviours, StackedPointerTest,
    ::testing::Values(
        // An empty sized box takes no hit itself, so deferring passes the press through.
        StackCase{"deferToChild", nullptr, HitTestBehavior::deferToChild, true, false, true},
        StackCase{"opaque", nullptr, HitTestBehavior::opaque, true, true, false},
        StackCase{"translucent", nullptr, HitTestBehavior::translucent, true, true, true},
        StackCase{"ignorePointer", [](WidgetPtr w) { return IgnorePointer::create({.child = std::move(w)}); },
                  HitTestBehavior::opaque, true, false, true},
        StackCase{"ignorePointerOff",
                  [](WidgetPtr w) { return IgnorePointer::create({.ignoring = false, .child = std::move(w)}); },
                  HitTestBehavior::opaque, true, true, false},
        StackCase{"absorbPointer", [](WidgetPtr w) { return AbsorbPointer::create({.child = std::move(w)}); },
                  HitTestBehavior::opaque, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListenerTest, MovesAndUpsFollowThePointerThatWentDownInside) {
  WidgetTester tester;
  std::vector<std::string> log;
  tester.pumpWidget(Align::create(
      {.alignment = Alignment::topLeft,
       .child = Listener::create(
           {.onPointerDown =
                [&](const PointerEvent& e) { log.push_back("down " + std::to_string(int(e.localPosition.dy))); },
            .onPointerMove = [&](const PointerEvent& e) { log.push_back("move " + std::to_string(int(e.delta.dy))); },
            .onPointerUp = [&](const PointerEvent&) { log.push_back("up"); },
            .behavior = HitTestBehavior::opaque,
            .child = SizedBox::create({.width = 100, .height = 100})})}));
  TestGesture g = tester.startGesture({50, 20});
  g.moveTo({50, 30});
  g.moveTo({50, 300});  // far outside: still this listener's pointer
  g.up();
  EXPECT_EQ(log, (std::vector<std::string>{"down 20", "move 10", "move 270", "up"}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
