// The binding rescue card: which buttons it shows for the actions given, its body, the site
// button that is always there (disabled without its action), and screenshots in every look
// (test_output/screens/binding_rescue_card_<look>.png).

#include "app/widgets/checkout/rescue/binding_rescue_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Gives all tests here the same placement: top centre, with 16 of space on each side of the card.
ui::WidgetPtr padded(ui::WidgetPtr child) {
  return ui::Align::create({.alignment = ui::Alignment::topCenter,
                            .child = ui::Padding::create({.padding = ui::EdgeInsets::all(16), .child = std::move(child)})});
}

// Empty props are the smallest case: the title and body fall back to their default texts, and only
// the button that has no condition in build is left.
TEST(BindingRescueCardTest, OnlyTheSiteButtonWithoutActions) {
  AppScreen screen({"en", 1});
  screen.show(padded(BindingRescueCard::create({})));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ui::find::text(screen.texts()->tr("binding_rescue_title")).exists());
  EXPECT_TRUE(ui::find::text(screen.texts()->tr("binding_rescue_body_site")).exists()) << "no SberPay: the site body";
  for (const char* absent : {BindingRescueCard::kPayOnceKey, BindingRescueCard::kSberPayKey, BindingRescueCard::kMirCardKey,
                             BindingRescueCard::kPromoKey}) {
    EXPECT_FALSE(ui::find::byKey(key(absent)).exists()) << absent;
  }
  // Looking for the button inside the frame checks the nesting too. Two separate lookups by key
  // would also pass with the button outside the frame.
  const ui::Finder site = ui::find::descendant(ui::find::byKey(key(BindingRescueCard::kSiteFrameKey)),
                                               ui::find::byKey(key(BindingRescueCard::kSiteKey)));
  // ASSERT ends the test here on failure, because the next line takes element 0 of the matches and
  // needs at least one.
  ASSERT_TRUE(site.exists());
  // The static_cast relies on kSiteKey sitting on the OutlinedButton itself. If the key moves to a
  // wrapper widget, the cast must change with it.
  EXPECT_FALSE(static_cast<const ui::OutlinedButton&>(*site.evaluate().at(0)->widget()).enabled()) << "disabled without onSite";
}

TEST(BindingRescueCardTest, EveryActionItsButtonInOrder) {
  AppScreen screen({"en", 1}, {400, 900});
  std::vector<std::string> pressed;
  // Each callback appends its own word, so one list shows which action ran and how often. The
  // pay-once and Mir labels are left unset, so the checks below see the default texts, while the
  // title shows that a given text wins.
  screen.show(padded(BindingRescueCard::create({.title = "Still want it?",
                                                .onSberPay = [&] { pressed.push_back("sberpay"); },
                                                .onPayOnce = [&] { pressed.push_back("once"); },
                                                .onMirCard = [&] { pressed.push_back("mir"); },
                                                .onSite = [&] { pressed.push_back("site"); },
                                                .onPromo = [&] { pressed.push_back("promo"); },
                                                .promoLabel = "20% off"})));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ui::find::text("Still want it?").exists());
  EXPECT_TRUE(ui::find::text(screen.texts()->tr("binding_rescue_body")).exists());
  EXPECT_TRUE(ui::find::text(screen.texts()->tr("binding_rescue_pay_once")).exists()) << "the default label";
  EXPECT_TRUE(ui::find::text(screen.texts()->tr("binding_rescue_mir_card")).exists());
  const std::vector<const char*> order = {BindingRescueCard::kPayOnceKey, BindingRescueCard::kSberPayKey,
                                          BindingRescueCard::kMirCardKey, BindingRescueCard::kSiteKey,
                                          BindingRescueCard::kPromoKey};
  // -1 lies above any centre on the screen, so the first button passes; each later centre must
  // then be lower than the one before.
  double last = -1;
  for (const char* name : order) {
    const double top = screen.tester().getCenter(ui::find::byKey(key(name))).dy;
    EXPECT_GT(top, last) << name << " follows the one before";
    last = top;
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }
  // The expected list follows the screen, not the props: onSberPay is set before onPayOnce above,
  // yet "once" comes first.
  EXPECT_EQ(pressed, (std::vector<std::string>{"once", "sberpay", "mir", "site", "promo"}));
}

// With the callback alone promoLabel holds no value, so the condition in build fails although
// onPromo is set.
TEST(BindingRescueCardTest, PromoNeedsItsLabel) {
  AppScreen screen({"en", 1});
  screen.show(padded(BindingRescueCard::create({.onSite = [] {}, .onPromo = [] {}})));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(ui::find::byKey(key(BindingRescueCard::kPromoKey)).exists());
}

TEST(BindingRescueCardScreensTest, EveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    // Adds the look's name to any failure in this pass, which tells the otherwise equal passes
    // apart.
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {400, 560});
    screen.show(padded(BindingRescueCard::create({.onSberPay = [] {},
                                                  .onPayOnce = [] {},
                                                  .onMirCard = [] {},
                                                  .onSite = [] {},
                                                  .onPromo = [] {},
                                                  .promoLabel = "-20%"})));
    // Settling and waiting for images come before the screenshot, so it does not catch the card
    // half drawn.
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    screen.screenshot("binding_rescue_card");
    screen.expectCleanAssets();
    // Replaces the card with an empty box while screen still exists, so the card's widgets are
    // gone before screen is destroyed at the end of the pass.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

}  // namespace
}  // namespace korvel::app
