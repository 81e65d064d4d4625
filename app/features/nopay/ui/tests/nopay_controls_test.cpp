/*
 * Drives the pill and the bare focus ring through a widget tester, sending taps and keys and
 * reading back sizes and painted pixels. The fixture's tests share a tap counter and one sampled
 * border pixel, while the last test builds its own screens and takes screenshots. Tests that look
 * at the border fix the highlight strategy first, because the border depends on it as well as on
 * the focus.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/features/nopay/ui/controls/nopay_focus_ring.h"
#include "app/features/nopay/ui/controls/nopay_pill_button.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

const KeyRef kPill = ValueKey<std::string>::make(NopayPillButton::kKey);

class NopayControlsTest : public ::testing::Test {
 protected:
  void highlight(FocusHighlightStrategy strategy) {
    tester.binding().service<FocusManager>().setHighlightStrategy(strategy);
  }
  // Center lets the pill take its own size within the 400 by 200 surface, so the size checks
  // measure the pill and not the window.
  void showPill(bool autofocus) {
    tester.pumpWidget(Center::create({.child = NopayPillButton::create(
                                          {.label = "Start", .onTap = [this] { ++taps; }, .autofocus = autofocus})}),
                      Size(400, 200));
    tester.pumpAndSettle();
  }
  // The casts drop the fraction, so x = 120.5 reads column 120.
  Color pixel(double x, double y) { return Color(tester.view().frame().pixel(int(x), int(y))); }
  // The pill's left edge, halfway down: inside the border when it is drawn.
  Color leftEdge() {
    // The sampled point lies 20 in from the left, where the rounded corner has ended, and 1 down
    // from the top, within the 2-pixel border.
    const Rect r = tester.getRect(find::byKey(kPill));
    return pixel(r.left + NopayPillButton::kRadius, r.top + 1);
  }

  WidgetTester tester;
  // Members are built in the order they are declared, so the tester has to stand above the scope
  // that takes its executor; the scope is also destroyed first.
  toolkit::async::Executor::Scope scope{tester.executor()};
  int taps = 0;
};

TEST_F(NopayControlsTest, ThePillIsAtLeastItsMinimumSizeAndATapOrTheActivationKeyPressesIt) {
  showPill(/*autofocus=*/true);
  const Size size = tester.getSize(find::byKey(kPill));
  EXPECT_GE(size.width, NopayPillButton::kMinWidth);
  EXPECT_GE(size.height, NopayPillButton::kMinHeight);
  tester.tap(find::byKey(kPill));
  tester.pump();
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(tester.sendKeyEvent(LogicalKey::enter)) << "autofocus put the keyboard on the pill";
  tester.pump();
  EXPECT_EQ(taps, 2);
}

TEST_F(NopayControlsTest, TheWhiteBorderShowsOnlyWithTheKeyboardHighlightAndMovesNothing) {
  highlight(FocusHighlightStrategy::alwaysTraditional);
  showPill(/*autofocus=*/false);
  // Kept for comparison after focusing: a border that took part in the layout would change this
  // rectangle.
  const Rect unfocused = tester.getRect(find::byKey(kPill));
  EXPECT_NE(leftEdge(), Color(0xFFFFFFFF)) << "no focus, no border";

  // Autofocus is off here, so it is the tab key that brings the focus to the pill.
  tester.sendKeyEvent(LogicalKey::tab);
  tester.pumpAndSettle();
  EXPECT_EQ(leftEdge(), Color(0xFFFFFFFF)) << "focused under the keyboard highlight";
  EXPECT_EQ(tester.getRect(find::byKey(kPill)), unfocused) << "the border is drawn over the pill, not around it";

  // No new widget is pumped and the focus is not moved, so the border can only vanish if the ring
  // rebuilds itself when the strategy changes.
  highlight(FocusHighlightStrategy::alwaysTouch);
  tester.pumpAndSettle();
  EXPECT_NE(leftEdge(), Color(0xFFFFFFFF)) << "focus without the keyboard highlight draws no border";
}

TEST_F(NopayControlsTest, AFocusRingWithoutActionTakesNoFocusAndIgnoresKeys) {
  highlight(FocusHighlightStrategy::alwaysTraditional);
  // Autofocus asks for the focus, so the missing onTap is what must keep the ring from taking it.
  // A false result from the key event means that nothing handled it.
  tester.pumpWidget(NopayFocusRing::create({.onTap = nullptr,
                                            .autofocus = true,
                                            .child = SizedBox::create({.width = 100, .height = 40})}),
                    Size(200, 100));
  tester.pumpAndSettle();
  EXPECT_FALSE(tester.sendKeyEvent(LogicalKey::enter));
}

TEST(NopayControlsScreensTest, ThePillInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using namespace screen_testing;
  for (const ScreenLook& look : screenLooks()) {
    SCOPED_TRACE(look.name());
    for (const bool focused : {false, true}) {
      // A fresh screen for each pass keeps the focus of one picture out of the next.
      AppScreen screen(look, {400, 200});
      // Set in both passes, so that the focus is the only difference between the two pictures of a
      // look.
      screen.tester().binding().service<FocusManager>().setHighlightStrategy(
          FocusHighlightStrategy::alwaysTraditional);
      screen.show(ColoredBox::create(
          {.color = Color(0xFF0E1420),
           .child = Center::create({.child = NopayPillButton::create({.label = screen.texts()->tr("nopay.home.retry"),
                                                                      .onTap = [] {},
                                                                      .autofocus = focused})})}));
      screen.tester().pumpAndSettle();
      screen.screenshot(focused ? "nopay_pill_focused" : "nopay_pill");
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
