// The quantity selector: which step buttons are enabled at the bounds, what a press hands
// the caller, the default label, and screenshots in every look.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/quantity/subscription_quantity_selector.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Builds the same kind of string key as the selector does, so byKey can match its parts.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

struct Shown {
  bool minus;
  bool plus;
};

// Tells the state from the handler in the button's props, without tapping: an empty onPressed is
// how the selector marks a disabled button. Pump the screen first, so that the buttons found
// belong to the selector last shown.
Shown enabledButtons(AppScreen& screen) {
  ui::WidgetTester& t = screen.tester();
  return {static_cast<bool>(t.widget<ui::IconButton>(ui::find::byKey(key(SubscriptionQuantitySelector::kMinusKey))).props.onPressed),
          static_cast<bool>(t.widget<ui::IconButton>(ui::find::byKey(key(SubscriptionQuantitySelector::kPlusKey))).props.onPressed)};
}

TEST(SubscriptionQuantitySelectorTest, StepButtonsFollowTheBounds) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    int value, minimum, maximum;
    bool minus, plus;
  };
  // Value, minimum, maximum, then the expected minus and plus: the lower end, the upper end, a
  // range of one value, and a point in between. For 3 in 3..3 neither 3 < 3 test holds, so both
  // are off.
  const Case cases[] = {
      {1, 1, 5, false, true}, {5, 1, 5, true, false}, {3, 3, 3, false, false}, {3, 1, 5, true, true},
  };
  AppScreen screen(screen_testing::screenLooks()[0]);
  for (const Case& c : cases) {
    // The handler does nothing but must be there: without one both buttons are disabled whatever
    // the bounds.
    screen.showBare(SubscriptionQuantitySelector::create({.value = c.value, .minimum = c.minimum, .maximum = c.maximum,
                                                      .onChanged = [](int) {}}));
    screen.tester().pump();
    const Shown shown = enabledButtons(screen);
    EXPECT_EQ(shown.minus, c.minus) << c.value << " in " << c.minimum << ".." << c.maximum;
    EXPECT_EQ(shown.plus, c.plus) << c.value << " in " << c.minimum << ".." << c.maximum;
  }
}

TEST(SubscriptionQuantitySelectorTest, PressesHandTheNextValueAndKeepNoneOfTheirOwn) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  AppScreen screen(screen_testing::screenLooks()[0]);
  std::optional<int> changed;
  screen.showBare(SubscriptionQuantitySelector::create(
      {.value = 3, .minimum = 1, .maximum = 5, .onChanged = [&](int v) { changed = v; }}));
  screen.tester().pump();
  EXPECT_EQ(ui::find::text(screen.texts()->tr("subscription_quantity_label")).count(), 1) << "the default label";
  // Both taps start from the value 3 in the props. No rebuild with 4 comes in between, so minus
  // hands over 2; a selector that counted for itself would give 3.
  screen.tester().tap(ui::find::byKey(key(SubscriptionQuantitySelector::kPlusKey)));
  EXPECT_EQ(changed, 4);
  screen.tester().tap(ui::find::byKey(key(SubscriptionQuantitySelector::kMinusKey)));
  EXPECT_EQ(changed, 2);
  // Gives a rebuild the chance to run, so that a count kept by the selector would show up in the
  // text.
  screen.tester().pump();
  EXPECT_EQ(screen.tester().widget<ui::Text>(ui::find::byKey(key(SubscriptionQuantitySelector::kValueKey))).props.data, "3")
      << "the caller rebuilds it with the new value";

  // Clears the 2 from the last tap, so that the check after the next one proves the handler wasn't
  // called.
  changed.reset();
  screen.showBare(SubscriptionQuantitySelector::create({.value = 1, .minimum = 1, .maximum = 5,
                                                    .onChanged = [&](int v) { changed = v; }, .label = "Seats"}));
  screen.tester().pump();
  screen.tester().tap(ui::find::byKey(key(SubscriptionQuantitySelector::kMinusKey)));
  EXPECT_FALSE(changed) << "a disabled button does nothing";
  EXPECT_EQ(ui::find::text("Seats").count(), 1);
}

TEST(SubscriptionQuantitySelectorScreensTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // A new screen for each look, so nothing carries over from the look before.
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {400, 200});
    screen.show(ui::Center::create(
        {.child = ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                       .child = SubscriptionQuantitySelector::create(
                                           {.value = 2, .minimum = 1, .maximum = 20, .onChanged = [](int) {},
                                            .label = screen.texts()->tr("one_time_quantity_label")})})}));
    // The images are waited for after the pump and before the picture is taken, so that it doesn't
    // catch them half loaded.
    screen.tester().pump();
    screen.waitForImages();
    screen.screenshot("subscription_quantity_selector");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
