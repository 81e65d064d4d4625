// The checkout recovery's refresh button: dimmed and inert without an action, a spinner
// while busy, the upper-cased label otherwise; screenshots in every look
// (test_output/screens/checkout_refresh_button_<look>.png).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/recovery/checkout_refresh_button.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// The stretching column inside the padding gives its children a bounded width, which the button
// needs because it asks for an infinite one.
ui::WidgetPtr padded(ui::WidgetList children) {
  return ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = std::move(children)})});
}

// Builds the button once for each combination of busy and action and checks its opacity, face,
// height and response to a tap.
TEST(CheckoutRefreshButtonTest, LooksAndActsByItsInputs) {
  struct Case {
    const char* name;
    bool busy;
    bool withAction;
    double opacity;
    bool spinner;
    int presses;
  };
  // The last two rows differ only in the action and expect the same result: busy alone decides the
  // spinner, the full opacity and the ignored press.
  const std::vector<Case> cases = {{"ready", false, true, 1.0, false, 1},
                                   {"without an action", false, false, CheckoutRefreshButton::kDimmed, false, 0},
                                   {"busy", true, true, 1.0, true, 0},
                                   {"busy without an action", true, false, 1.0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int presses = 0;
    // Left empty, this function is what the button takes as having no action.
    std::function<void()> action;
    if (c.withAction) action = [&] { ++presses; };
    // Turkish has upper-case rules of its own (i becomes İ), so the label check below covers the
    // language passed to the upper-casing as well.
    AppScreen screen({"tr", 1});
    screen.show(padded({CheckoutRefreshButton::create({.busy = c.busy, .onPressed = action})}));
    screen.tester().pump(std::chrono::milliseconds(16));
    const ui::Finder button = ui::find::byKey(ui::ValueKey<std::string>::make(CheckoutRefreshButton::kKey));
    ASSERT_TRUE(button.exists());
    // Searched beneath the button's key, so that an Opacity elsewhere on the screen cannot be
    // picked up by mistake.
    const ui::Finder opacity = ui::find::descendant(button, ui::find::byType<ui::Opacity>());
    EXPECT_DOUBLE_EQ(static_cast<const ui::Opacity&>(*opacity.first().evaluate().at(0)->widget()).props.opacity,
                     c.opacity);
    EXPECT_EQ(ui::find::byType<ui::CircularProgressIndicator>().exists(), c.spinner);
    const std::string label = upperCased(screen.texts()->tr("checkout_recovery_refresh"), "tr");
    EXPECT_EQ(ui::find::text(label).exists(), !c.spinner) << "upper-cased in the language shown";
    EXPECT_DOUBLE_EQ(screen.tester().getSize(button).height, CheckoutRefreshButton::kHeight);
    // The tap is sent in the inert cases too; there the count has to stay at 0.
    screen.tester().tap(button);
    screen.tester().pump(std::chrono::milliseconds(16));
    EXPECT_EQ(presses, c.presses);
    // Unmounts the button before the case's screen and counter go out of scope.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

// Shows the ready, dimmed and busy buttons below each other in one picture for each look.
TEST(CheckoutRefreshButtonScreensTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {400, 260});
    // Keys of their own make the buttons leave out kKey, which would otherwise occur three times
    // on this screen.
    screen.show(padded({CheckoutRefreshButton::create({.key = ui::ValueKey<std::string>::make("ready"), .onPressed = [] {}}),
                        ui::SizedBox::create({.height = 12}),
                        CheckoutRefreshButton::create({.key = ui::ValueKey<std::string>::make("off")}),
                        ui::SizedBox::create({.height = 12}),
                        CheckoutRefreshButton::create({.key = ui::ValueKey<std::string>::make("busy"), .busy = true})}));
    // Moves the clock on so that the spinner is caught in motion and not at its very first frame.
    screen.tester().pump(std::chrono::milliseconds(200));
    screen.waitForImages();
    screen.screenshot("checkout_refresh_button");
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

}  // namespace
}  // namespace korvel::app
