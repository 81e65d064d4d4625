#include <gtest/gtest.h>

#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/dropdown_button.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/stepper.h"
#include "platform/toolkit/ui/material/tests/material_test_support.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/overlay.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {
namespace {

using material_testing::key;
using material_testing::makeTester;
using material_testing::themed;

using ButtonMaker = std::function<WidgetPtr(ButtonProps)>;

struct ButtonCase {
  const char* name;
  ButtonMaker make;
};

const ButtonCase kButtons[] = {
    {"filled", [](ButtonProps p) -> WidgetPtr { return FilledButton::create(std::move(p)); }},
    {"elevated", [](ButtonProps p) -> WidgetPtr { return ElevatedButton::create(std::move(p)); }},
    {"outlined", [](ButtonProps p) -> WidgetPtr { return OutlinedButton::create(std::move(p)); }},
    {"text", [](ButtonProps p) -> WidgetPtr { return TextButton::create(std::move(p)); }},
};

TEST(ButtonsTest, TapsAndActivationKeysCallOnPressedOnlyWhenEnabled) {
  for (const auto& c : kButtons) {
    SCOPED_TRACE(c.name);
    auto tester = makeTester();
    int presses = 0;
    tester->pumpWidget(themed(c.make({.key = key("b"), .onPressed = [&] { ++presses; }, .autofocus = true,
                                      .child = Text::create({.data = "Go"})})));
    tester->tap(find::byKey(key("b")));
    tester->pump();
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(tester->sendKeyEvent(LogicalKey::enter));
    EXPECT_TRUE(tester->sendKeyEvent(LogicalKey::space));
    EXPECT_EQ(presses, 3);
    EXPECT_GE(tester->getSize(find::byKey(key("b"))).height, 40);

    tester->pumpWidget(themed(c.make({.key = key("b"), .onPressed = nullptr, .autofocus = true,
                                      .child = Text::create({.data = "Go"})})));
    tester->tap(find::byKey(key("b")));
    tester->pump();
    EXPECT_FALSE(tester->sendKeyEvent(LogicalKey::enter));
    EXPECT_EQ(presses, 3);
  }
}

// A subtree under a global key that moves to another parent keeps its states, and its
// buttons are not pressed by the move (a control's own press must not stand in for the
// state's lifecycle hooks).
TEST(ButtonsTest, ASubtreeMovedByItsGlobalKeyPressesNoButtonInIt) {
  auto tester = makeTester();
  int presses = 0;
  const auto moved = GlobalKey::make("moved");
  auto buttons = [&] {
    return Column::create({.key = moved, .mainAxisSize = MainAxisSize::min, .children = {
        FilledButton::create({.onPressed = [&] { ++presses; }, .child = Text::create({.data = "Renew"})}),
        TextButton::create({.onPressed = [&] { ++presses; }, .child = Text::create({.data = "Delete"})}),
        IconButton::create({.icon = Icons::close, .onPressed = [&] { ++presses; }}),
    }});
  };
  tester->pumpWidget(themed(Column::create({.mainAxisSize = MainAxisSize::min, .children = {buttons()}})));
  tester->pumpWidget(themed(Column::create({.mainAxisSize = MainAxisSize::min, .children = {
      SizedBox::create({.height = 10}),
      Column::create({.mainAxisSize = MainAxisSize::min, .children = {buttons()}}),
  }})));
  tester->pump();
  EXPECT_EQ(presses, 0);
  ASSERT_NE(moved->currentElement(), nullptr);
}

TEST(ButtonsTest, IconAndGradientButtonsTakeTapsAndIgnoreThemWhenDisabled) {
  auto tester = makeTester();
  int icon = 0, pill = 0;
  auto page = [&](bool enabled) {
    return themed(Column::create({.mainAxisSize = MainAxisSize::min, .children = {
        IconButton::create({.key = key("icon"), .icon = Icons::close,
                            .onPressed = enabled ? std::function<void()>([&] { ++icon; }) : nullptr}),
        GradientPillButton::create({.key = key("pill"), .gradient = {Color(0xFF3DDC84), Color(0xFF1FA463)},
                                    .onPressed = enabled ? std::function<void()>([&] { ++pill; }) : nullptr,
                                    .child = Text::create({.data = "BUY"})}),
    }}));
  };
  tester->pumpWidget(page(true));
  tester->tap(find::byKey(key("icon")));
  tester->tap(find::byKey(key("pill")));
  EXPECT_EQ(icon, 1);
  EXPECT_EQ(pill, 1);
  EXPECT_EQ(tester->getSize(find::byKey(key("pill"))), Size(320, 56));
  tester->pumpWidget(page(false));
  tester->tap(find::byKey(key("icon")));
  tester->tap(find::byKey(key("pill")));
  EXPECT_EQ(icon, 1);
  EXPECT_EQ(pill, 1);
}

// Switch, checkbox and checkbox tile each report the opposite of their value and take no
// taps without a callback.
TEST(TogglesTest, ToggleThroughTheirCallbacks) {
  using Maker = std::function<WidgetPtr(bool value, std::function<void(bool)>)>;
  const std::pair<const char*, Maker> cases[] = {
      {"switch", [](bool v, std::function<void(bool)> cb) -> WidgetPtr {
         return Switch::create({.key = key("t"), .value = v, .onChanged = std::move(cb)});
       }},
      {"checkbox", [](bool v, std::function<void(bool)> cb) -> WidgetPtr {
         return Checkbox::create({.key = key("t"), .value = v, .onChanged = std::move(cb)});
       }},
      {"tile", [](bool v, std::function<void(bool)> cb) -> WidgetPtr {
         return SizedBox::create({.width = 300, .child = CheckboxListTile::create(
             {.key = key("t"), .title = Text::create({.data = "Kill switch"}), .value = v, .onChanged = std::move(cb)})});
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    auto tester = makeTester();
    bool value = false;
    int calls = 0;
    auto onChanged = [&](bool v) { value = v; ++calls; };
    tester->pumpWidget(themed(make(value, onChanged)));
    tester->tap(find::byKey(key("t")));
    EXPECT_TRUE(value);
    tester->pumpWidget(themed(make(value, onChanged)));
    tester->pumpAndSettle();
    tester->tap(find::byKey(key("t")));
    EXPECT_FALSE(value);
    EXPECT_EQ(calls, 2);
    tester->pumpWidget(themed(make(true, nullptr)));
    tester->tap(find::byKey(key("t")));
    EXPECT_EQ(calls, 2);
  }
}

TEST(SelectorsTest, ChipAndSegmentsReportTheirChoiceAndSkipDisabledOnes) {
  auto tester = makeTester();
  std::optional<bool> chip;
  std::vector<int> picked;
  tester->pumpWidget(themed(Column::create({.mainAxisSize = MainAxisSize::min, .children = {
      ChoiceChip::create({.key = key("chip"), .label = Text::create({.data = "UDP"}),
                          .onSelected = [&](bool v) { chip = v; }}),
      SizedBox::create({.width = 300, .child = SegmentedSelector::create({
          .segments = {{.label = "All"}, {.label = "Fav"}, {.label = "Off", .enabled = false}},
          .selectedIndex = 0, .onChanged = [&](int i) { picked.push_back(i); }})}),
  }})));
  tester->tap(find::byKey(key("chip")));
  EXPECT_EQ(chip, true);
  tester->tap(find::text("Fav"));
  tester->tap(find::text("Off"));
  tester->tap(find::text("All"));  // already selected
  EXPECT_EQ(picked, std::vector<int>{1});
}

TEST(ProgressIndicatorTest, IndeterminateOnesAnimateAndDeterminateOnesStandStill) {
  auto tester = makeTester(Size(100, 100));
  tester->pumpWidget(themed(CircularProgressIndicator::create({})));
  EXPECT_TRUE(tester->hasScheduledFrame());
  const QImage first = tester->view().frame().copy();
  tester->pump(std::chrono::milliseconds(300));
  EXPECT_NE(tester->view().frame(), first) << "the spinner did not move";
  EXPECT_THROW(tester->pumpAndSettle(100ms, std::chrono::seconds(2)), std::runtime_error);

  // Determinate: painted (the primary colour shows) and no more frames.
  const ThemeData theme = ThemeData::fromSeed(Color(0xFF3DDC84));
  tester->pumpWidget(themed(SizedBox::create({.width = 80, .child = LinearProgressIndicator::create({.value = 0.5})}),
                            theme));
  tester->pump();
  EXPECT_FALSE(tester->hasScheduledFrame());
  const QImage& frame = tester->view().frame();
  EXPECT_EQ(Color(frame.pixel(20, 50)), theme.colorScheme.primary);
  EXPECT_EQ(Color(frame.pixel(80, 50)), theme.colorScheme.surfaceVariant);
}

TEST(ProgressIndicatorTest, ABarFillsFromTheSideItsReadingDirectionStartsAt) {
  const ThemeData theme = ThemeData::fromSeed(Color(0xFF3DDC84));
  for (TextDirection direction : {TextDirection::ltr, TextDirection::rtl}) {
    auto tester = makeTester(Size(100, 100));
    tester->pumpWidget(themed(Directionality::create({.textDirection = direction,
                                                      .child = SizedBox::create({.width = 80,
                                                          .child = LinearProgressIndicator::create({.value = 0.25})})}),
                              theme));
    tester->pump();
    const QImage& frame = tester->view().frame();
    const bool rtl = direction == TextDirection::rtl;
    EXPECT_EQ(Color(frame.pixel(15, 50)), rtl ? theme.colorScheme.surfaceVariant : theme.colorScheme.primary);
    EXPECT_EQ(Color(frame.pixel(85, 50)), rtl ? theme.colorScheme.primary : theme.colorScheme.surfaceVariant);
  }
}

TEST(TooltipTest, AppearsAfterALongPressAndGoesAway) {
  auto tester = makeTester();
  tester->pumpWidget(themed(Tooltip::create({.message = "Reload servers",
                                             .child = SizedBox::create({.key = key("target"), .width = 48, .height = 48})})));
  EXPECT_EQ(find::text("Reload servers").count(), 0u);
  tester->longPress(find::byKey(key("target")));
  tester->pump();
  EXPECT_EQ(find::text("Reload servers").count(), 1u);
  EXPECT_GT(tester->getRect(find::text("Reload servers")).top, tester->getRect(find::byKey(key("target"))).bottom);
  tester->pump(std::chrono::seconds(2));
  EXPECT_EQ(find::text("Reload servers").count(), 0u);
}

// Two hovered controls side by side, each with a tooltip; the mouse rests on one of them
// and then does something else.
TEST(TooltipTest, AHoveredBubbleGoesOnPressScrollLeaveAndWhenAnotherShows) {
  struct Case {
    const char* name;
    std::function<void(WidgetTester&, Offset gifts, Offset inbox)> then;
    bool giftsShown;
    bool inboxShown;
  };
  const Case cases[] = {
      {"rests", [](WidgetTester&, Offset, Offset) {}, true, false},
      {"leaves", [](WidgetTester& t, Offset, Offset) { t.sendPointerEvent(PointerEvent::hover(7, Offset(150, 300), t.now())); },
       false, false},
      {"presses", [](WidgetTester& t, Offset gifts, Offset) {
         t.sendPointerEvent(PointerEvent::down(7, gifts, t.now(), PointerDeviceKind::mouse));
         t.sendPointerEvent(PointerEvent::up(7, gifts, t.now(), PointerDeviceKind::mouse));
       }, false, false},
      {"scrolls", [](WidgetTester& t, Offset gifts, Offset) {
         t.sendPointerEvent(PointerEvent::scroll(7, gifts, Offset(0, 120), t.now()));
       }, false, false},
      // A second pointer (another mouse, a pen) rests on the other control: one bubble at a time.
      {"another pointer rests on the other", [](WidgetTester& t, Offset, Offset inbox) {
         t.sendPointerEvent(PointerEvent::hover(8, inbox, t.now(), PointerDeviceKind::stylus));
       }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tester = makeTester();
    tester->pumpWidget(themed(Row::create({.children = {
        Tooltip::create({.message = "Gifts", .child = SizedBox::create({.key = key("gifts"), .width = 48, .height = 48})}),
        SizedBox::create({.width = 40}),
        Tooltip::create({.message = "Inbox", .child = SizedBox::create({.key = key("inbox"), .width = 48, .height = 48})}),
    }})));
    const Offset gifts = tester->getCenter(find::byKey(key("gifts")));
    const Offset inbox = tester->getCenter(find::byKey(key("inbox")));
    tester->sendPointerEvent(PointerEvent::hover(7, gifts, tester->now()));
    tester->pump();
    c.then(*tester, gifts, inbox);
    tester->pump();
    EXPECT_EQ(find::text("Gifts").count(), c.giftsShown ? 1u : 0u);
    EXPECT_EQ(find::text("Inbox").count(), c.inboxShown ? 1u : 0u);
  }
}

TEST(StepperTest, TapsOnHeadersAndButtonsReachTheCallbacks) {
  auto tester = makeTester();
  std::vector<int> tapped;
  int continued = 0;
  tester->pumpWidget(themed(Stepper::create({
      .steps = {{.title = Text::create({.data = "Account"}), .content = Text::create({.data = "Form"})},
                {.title = Text::create({.data = "Plan"})},
                {.title = Text::create({.data = "Pay"}), .state = StepState::disabled}},
      .currentStep = 0,
      .onStepTapped = [&](int i) { tapped.push_back(i); },
      .onStepContinue = [&] { ++continued; },
      .continueLabel = "Next",
  })));
  tester->tap(find::text("Plan"));
  tester->tap(find::text("Pay"));
  tester->tap(find::text("Next"));
  EXPECT_EQ(tapped, std::vector<int>{1});
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(find::text("Form").count(), 1u);
  EXPECT_EQ(find::text("Cancel").count(), 0u);
}

TEST(DropdownButtonTest, OpensInTheOverlayAndSkipsDisabledItems) {
  auto tester = makeTester();
  std::vector<int> picked;
  auto field = DropdownButton::create({.key = key("field"),
      .items = {{.label = "WireGuard"}, {.label = "OpenVPN", .enabled = false}, {.label = "IKEv2"}},
      .selectedIndex = 0, .onChanged = [&](int i) { picked.push_back(i); }});
  auto page = themed(SizedBox::create({.width = 200, .child = field}));
  tester->pumpWidget(Overlay::create({.initialEntries = {OverlayEntry::make({.builder = [page](BuildContext&) {
                                        return page;
                                      }})}}));
  EXPECT_EQ(find::text("IKEv2").count(), 0u);
  tester->tap(find::byKey(key("field")));
  tester->pump();
  ASSERT_EQ(find::text("IKEv2").count(), 1u);
  tester->screenshot("material_dropdown_open");
  // The list opens under the field, as wide as it.
  const Rect fieldRect = tester->getRect(find::byKey(key("field")));
  EXPECT_GT(tester->getRect(find::text("IKEv2")).top, fieldRect.bottom);

  tester->tap(find::text("OpenVPN"));
  tester->pump();
  EXPECT_TRUE(picked.empty());
  EXPECT_EQ(find::text("IKEv2").count(), 1u);

  tester->tap(find::text("IKEv2"));
  tester->pump();
  EXPECT_EQ(picked, std::vector<int>{2});
  EXPECT_EQ(find::text("IKEv2").count(), 0u);

  // A tap outside closes it without a choice.
  tester->tap(find::byKey(key("field")));
  tester->pump();
  tester->tapAt(Offset(5, 5));
  tester->pump();
  EXPECT_EQ(find::text("IKEv2").count(), 0u);
  EXPECT_EQ(picked, std::vector<int>{2});
}

TEST(ButtonsTest, PressHoverAndFocusTintTheButton) {
  auto tester = makeTester(Size(200, 100));
  const ThemeData theme = ThemeData::fromSeed(Color(0xFF3DDC84));
  tester->pumpWidget(themed(SizedBox::create({.width = 120, .height = 40, .child = FilledButton::create(
      {.key = key("b"), .onPressed = [] {}, .child = Text::create({.data = "Go"})})}), theme));
  auto colourAtEdge = [&] { return Color(tester->view().frame().pixel(50, 40)); };
  EXPECT_EQ(colourAtEdge(), theme.colorScheme.primary);

  auto gesture = tester->startGesture(tester->getCenter(find::byKey(key("b"))));
  tester->pump();
  const Color pressed = colourAtEdge();
  EXPECT_NE(pressed, theme.colorScheme.primary);
  gesture.up();
  tester->pump();
  EXPECT_EQ(colourAtEdge(), theme.colorScheme.primary);

  tester->sendPointerEvent(PointerEvent::hover(99, tester->getCenter(find::byKey(key("b"))), tester->now(),
                                               PointerDeviceKind::mouse));
  tester->pump();
  const Color hovered = colourAtEdge();
  EXPECT_NE(hovered, theme.colorScheme.primary);
  EXPECT_NE(hovered, pressed);  // hover tints less than a press
}

}  // namespace
}  // namespace korvel::toolkit::ui
