// The gift screens' controls: the busy and idle primary button, the copy-to-me tile's two ways
// of toggling, the pending row's buttons while an action runs, the home gift button that
// follows sign-in and sign-out, the text forms of the gift kinds, and screenshots of the
// controls in every look (test_output/screens/gift_controls_<look>.png).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/gifts/gifts_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/checkout/gifts/gift_home_button.h"
#include "app/widgets/checkout/gifts/gift_kinds.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Stretch gives the controls a bounded full width, which those asking for infinite width need, and
// the scroll view lets the column be taller than the screen.
ui::WidgetPtr padded(ui::WidgetList children) {
  return ui::SingleChildScrollView::create(
      {.child = ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                     .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                  .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                  .children = std::move(children)})})});
}

// Returns the first match as a W. The cast is unchecked, so the finder must match a widget of
// exactly that kind, and there must be a match. The reference points at a widget in the tree, so
// read it before the next pump can replace it.
template <class W>
const W& widgetAt(const ui::Finder& finder) {
  return static_cast<const W&>(*finder.first().evaluate().at(0)->widget());
}

// Covers each member of both enums, so a member whose text is changed by mistake shows up here.
TEST(GiftControlsTest, KindTextForms) {
  EXPECT_EQ(toString(GiftBilling::once), "GiftBilling.once");
  EXPECT_EQ(toString(GiftBilling::subscription), "GiftBilling.subscription");
  EXPECT_EQ(toString(GiftPurchaseAvailability::available), "GiftPurchaseAvailability.available");
  EXPECT_EQ(toString(GiftPurchaseAvailability::catalogUnavailable), "GiftPurchaseAvailability.catalogUnavailable");
  EXPECT_EQ(toString(GiftPurchaseAvailability::channelRestricted), "GiftPurchaseAvailability.channelRestricted");
  EXPECT_EQ(toString(GiftPurchaseAvailability::disabled), "GiftPurchaseAvailability.disabled");
}

TEST(GiftControlsTest, PrimaryButtonBusyAndIdle) {
  struct Case {
    const char* name;
    bool busy;
    bool withAction;
    bool enabled;
  };
  // The columns are name, busy, withAction and enabled. Only the idle case with an action is
  // enabled; the last case shows that a button can be disabled while it still shows its label.
  const std::vector<Case> cases = {{"idle", false, true, true},
                                   {"busy", true, true, false},
                                   {"without an action", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pressed = 0;
    AppScreen screen({"en", 1});
    std::function<void()> action;
    // Without an action the function stays empty, which is what the button takes as disabled; a
    // lambda doing nothing would leave it enabled.
    if (c.withAction) action = [&] { ++pressed; };
    screen.show(padded({GiftPrimaryButton::create(
        {.key = key("buy"), .label = "Buy a gift", .onPressed = action, .icon = AppIcons::cardGiftcard, .busy = c.busy})}));
    // A single frame is pumped instead of settling, because the busy case shows a spinner that
    // keeps animating and would not settle.
    screen.tester().pump(std::chrono::milliseconds(16));
    EXPECT_EQ(ui::find::byType<ui::CircularProgressIndicator>().exists(), c.busy);
    EXPECT_EQ(ui::find::text("Buy a gift").exists(), !c.busy) << "the spinner replaces the content";
    // The key sits on the GiftPrimaryButton, so the toolkit button is looked up below it and its
    // onPressed is checked for being set.
    EXPECT_EQ(static_cast<bool>(
                  widgetAt<ui::FilledButton>(ui::find::descendant(ui::find::byKey(key("buy")), ui::find::byType<ui::FilledButton>()))
                      .props.onPressed),
              c.enabled);
    EXPECT_DOUBLE_EQ(screen.tester().getSize(ui::find::byKey(key("buy"))).height, GiftPrimaryButton::kHeight);
    // The tap is made in the disabled cases too: there the count must stay 0, and in the idle case
    // it must be exactly 1.
    screen.tester().tap(ui::find::byKey(key("buy")));
    screen.tester().pump(std::chrono::milliseconds(16));
    EXPECT_EQ(pressed, c.enabled ? 1 : 0);
    // Takes the button, and the spinner with it, out of the tree before the screen is destroyed at
    // the end of the pass.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

TEST(GiftControlsTest, CopyToMeTileAsksForTheOtherValue) {
  for (bool value : {false, true}) {
    SCOPED_TRACE(value);
    std::vector<bool> asked;
    AppScreen screen({"en", 1});
    screen.show(padded({GiftCopyToMeTile::create(
        {.key = key("copy"), .value = value, .onChanged = [&](bool next) { asked.push_back(next); }})}));
    screen.tester().pumpAndSettle();
    EXPECT_EQ(widgetAt<ui::Checkbox>(ui::find::byType<ui::Checkbox>()).props.value, value);
    // The label belongs to the row's press and the box has its own handler, so the two taps go
    // through different code.
    screen.tester().tap(ui::find::text(screen.texts()->tr("gift_delivery_copy_me")));
    screen.tester().tap(ui::find::byType<ui::Checkbox>());
    screen.tester().pumpAndSettle();
    // The callback only records and the tile is not rebuilt with a new value, so both taps start
    // from the same one: false gives {true, true}. A tile that kept its own state would give
    // {true, false}, and a box tap that also reached the row would give three entries.
    EXPECT_EQ(asked, (std::vector<bool>{!value, !value})) << "the row and the box both ask for the opposite";
  }
}

TEST(GiftControlsTest, PendingRowActionsWaitWhileBusy) {
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy);
    std::vector<std::string> calls;
    AppScreen screen({"en", 1});
    screen.show(padded({GiftPendingRowActions::create({.giftId = 42,
                                                       .onPay = [&] { calls.push_back("pay"); },
                                                       .onDelete = [&] { calls.push_back("delete"); },
                                                       .busy = busy})}));
    screen.tester().pumpAndSettle();
    // Here the keys sit on the toolkit buttons themselves, so widgetAt can cast the match
    // directly. They are written out in full instead of calling payKey and deleteKey, which pins
    // the text of the keys as well.
    const ui::Finder pay = ui::find::byKey(key("gift-row-pay-42"));
    const ui::Finder remove = ui::find::byKey(key("gift-row-delete-42"));
    // These stop the test when a button is missing, since widgetAt below needs a match.
    ASSERT_TRUE(pay.exists());
    ASSERT_TRUE(remove.exists());
    EXPECT_EQ(static_cast<bool>(widgetAt<ui::FilledButton>(pay).props.onPressed), !busy);
    EXPECT_EQ(static_cast<bool>(widgetAt<ui::OutlinedButton>(remove).props.onPressed), !busy);
    EXPECT_DOUBLE_EQ(screen.tester().getSize(pay).width, screen.tester().getSize(remove).width) << "equal halves";
    // Both buttons are tapped in both passes. Idle, the calls must come as pay, then delete, once
    // each; busy, the list must stay empty.
    screen.tester().tap(pay);
    screen.tester().tap(remove);
    screen.tester().pumpAndSettle();
    const std::vector<std::string> expected = busy ? std::vector<std::string>{} : std::vector<std::string>{"pay", "delete"};
    EXPECT_EQ(calls, expected);
  }
}

// The gifts page the button opens asks the API: every request goes to a scripted transport on
// the screen's clock, never to a name lookup.
class GiftHomeButtonTest : public ::testing::Test {
 protected:
  // MyAPI's tokens and the endpoint context are static and outlive a test, so each test starts
  // from a reset. The body runs after the members are built, so screen and api are ready to be
  // handed over.
  GiftHomeButtonTest() {
    MyAPI::reset();
    ApiEndpoint::setContext(testing::fakeEndpointContext(screen.tester().executor(), api));
  }
  // The order matters: the empty box goes in first, so the button and any opened page leave the
  // tree while the API is still set up. Only then are the tokens and the context cleared, with
  // screen and api still alive until this body ends.
  ~GiftHomeButtonTest() override {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  // Must stay declared before api, whose initializer takes the executor from this screen; members
  // are built in the order they are declared.
  AppScreen screen{{"en", 1}};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(screen.tester().executor());
};

// The button is shown once and never passed in again, so its coming and going can only be the work
// of its own listener. The finder is evaluated anew at each use, which lets one finder serve all
// the steps.
TEST_F(GiftHomeButtonTest, FollowsSignInAndOpensTheGifts) {
  screen.show(padded({GiftHomeButton::create({})}));
  screen.tester().pumpAndSettle();
  const ui::Finder button = ui::find::byKey(key(GiftHomeButton::kKey));
  EXPECT_FALSE(button.exists()) << "signed out: nothing";

  MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1"));
  screen.tester().pumpAndSettle();
  ASSERT_TRUE(button.exists()) << "signing in shows it at once";

  MyAPI::_clearTokensForAccountChange();
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(button.exists()) << "signing out hides it at once";

  // Signs in again because the sign-out took the button away and there would be nothing to tap.
  MyAPI::_adoptTokens(testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-2"));
  screen.tester().pumpAndSettle();
  screen.tester().tap(button);
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ui::find::byType<GiftsPage>().exists()) << "pressing it pushes the gifts page";
}

// Puts the controls on one screen for each look, with the primary button and the pending row both
// idle and busy. The two rows have different ids, 7 and 8, so their button keys do not clash.
TEST(GiftControlsScreensTest, EveryControlInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {400, 720});
    const toolkit::l10n::Localizations& texts = *screen.texts();
    screen.show(padded({
        GiftSection::create({.title = texts.tr("gift_hub_title"),
                             .child = GiftNote::create({.text = texts.tr("gift_hub_subtitle"),
                                                        .icon = AppIcons::cardGiftcard,
                                                        .color = KorvelPalette::caption})}),
        ui::SizedBox::create({.height = 12}),
        GiftPrimaryButton::create(
            {.label = texts.tr("gift_pay_button"), .onPressed = [] {}, .icon = AppIcons::cardGiftcard}),
        ui::SizedBox::create({.height = 8}),
        GiftPrimaryButton::create({.label = texts.tr("gift_pay_button"), .onPressed = [] {}, .busy = true}),
        ui::SizedBox::create({.height = 8}),
        GiftGhostButton::create({.label = texts.tr("gift_redeem_title"), .onPressed = [] {}}),
        ui::SizedBox::create({.height = 8}),
        GiftCopyToMeTile::create({.value = true, .onChanged = [](bool) {}}),
        ui::SizedBox::create({.height = 8}),
        GiftPendingRowActions::create({.giftId = 7, .onPay = [] {}, .onDelete = [] {}}),
        ui::SizedBox::create({.height = 8}),
        GiftPendingRowActions::create({.giftId = 8, .onPay = [] {}, .onDelete = [] {}, .busy = true}),
    }));
    // A fixed 300 ms is pumped instead of settling, as the busy button's spinner keeps animating.
    screen.tester().pump(std::chrono::milliseconds(300));
    screen.waitForImages();
    screen.screenshot("gift_controls");
    screen.expectCleanAssets();
    // Clears the tree, spinner included, before this look's screen is destroyed and the next one
    // is made.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

}  // namespace
}  // namespace korvel::app
