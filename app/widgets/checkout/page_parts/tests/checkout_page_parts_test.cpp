// The checkout page's parts as the purchase screens show them: the mode toggle's selected,
// locked and tapped tabs, the route banner's lines and controls, the crypto-only note with
// and without its button, the free-tier entry's texts, the benefits, and screenshots of the
// parts in every look (test_output/screens/checkout_page_parts_<look>.png).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/page_parts/crypto_how_to.h"
#include "app/widgets/checkout/page_parts/crypto_only_note.h"
#include "app/widgets/checkout/page_parts/free_activation_entry.h"
#include "app/widgets/checkout/page_parts/nopay_checkout_action.h"
#include "app/widgets/checkout/page_parts/premium_benefit.h"
#include "app/widgets/checkout/page_parts/purchase_mode_toggle.h"
#include "app/widgets/checkout/page_parts/purchase_route_banner.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// The lookups below compare keys by their string, so a key built here matches the one a part gave
// its control under the same name.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Hosts the parts under test the way a page would: a scroll view, so a column taller than the
// screen scrolls instead of overflowing, then 16 of padding, then the column. The column takes its
// minimum height because a scroll view puts no limit on it, and it stretches its children to the
// full width.
ui::WidgetPtr padded(ui::WidgetList children) {
  return ui::SingleChildScrollView::create(
      {.child = ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                     .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                  .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                  .children = std::move(children)})})});
}

// Gives typed access to the widget behind a finder's first match, so a test can read its props.
// The finder must match something, and the cast is unchecked: W has to be the real type of the
// widget that carries the key, for example TextButton for a toggle's tab.
template <class W>
const W& widgetAt(const ui::Finder& finder) {
  return static_cast<const W&>(*finder.first().evaluate().at(0)->widget());
}

// The first argument of descendant is the ancestor, so this asks whether the tab sits inside an
// Opacity, not whether it contains one. It works because nothing else above the tab on these test
// pages fades it; wrapping the whole page in an Opacity would make each tab look locked.
bool hasLockedLook(const ui::Finder& tab) {
  return ui::find::descendant(ui::find::byType<ui::Opacity>(), tab).exists();
}

// Runs the toggle through the four combinations of its two flags and checks the faces, the locked
// look and the callbacks of both tabs.
TEST(CheckoutPagePartsTest, ModeToggleSelectsAndLocks) {
  struct Case {
    const char* name;
    bool recurring;
    bool locked;
    // The expected outcome, not an input: the recurring tab shows as selected when recurring is
    // set and locked is not.
    bool recurringSelected;
  };
  // The third row is the telling one: recurring is true, but the lock wins and the one-time tab
  // gets the selected face instead.
  const std::vector<Case> cases = {{"one-time", false, false, false},
                                   {"auto-renewal", true, false, true},
                                   {"auto-renewal locked", true, true, false},
                                   {"one-time locked", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppScreen screen({"en", 1});
    int oneTime = 0;
    int recurring = 0;
    // The callbacks just count and leave the props alone, so the tap on the first tab does not
    // change what the second tap meets. Giving a recurringKey also checks that a caller can rename
    // that tab.
    screen.show(padded({PurchaseModeToggle::create({.oneTimeLabel = "One-time",
                                                    .recurringLabel = "Auto-renewal",
                                                    .recurring = c.recurring,
                                                    .onOneTime = [&] { ++oneTime; },
                                                    .onRecurring = [&] { ++recurring; },
                                                    .locked = c.locked,
                                                    .recurringKey = "web-tab-subscribe"})}));
    screen.tester().pumpAndSettle();
    const ui::Finder recurringTab = ui::find::byKey(key("web-tab-subscribe"));
    const ui::Finder oneTimeTab = ui::find::byKey(key(PurchaseModeToggle::kOneTimeKey));
    ASSERT_TRUE(recurringTab.exists());
    ASSERT_TRUE(oneTimeTab.exists());
    EXPECT_FALSE(ui::find::byKey(key(PurchaseModeToggle::kRecurringKey)).exists()) << "the given key replaces it";
    // The two faces are checked as opposites: one tab carries the accent, the other a fully
    // transparent colour, so exactly one of them is marked in each case.
    EXPECT_EQ(widgetAt<ui::TextButton>(recurringTab).props.style.backgroundColor, c.recurringSelected
                                                                                     ? KorvelPalette::accentFace
                                                                                     : ui::Color(0x00000000));
    EXPECT_EQ(widgetAt<ui::TextButton>(oneTimeTab).props.style.backgroundColor, c.recurringSelected
                                                                                   ? ui::Color(0x00000000)
                                                                                   : KorvelPalette::accentFace);
    // The expectation follows locked, not the selection: an unselected but unlocked recurring tab
    // must not be faded.
    EXPECT_EQ(hasLockedLook(recurringTab), c.locked);
    EXPECT_FALSE(hasLockedLook(oneTimeTab)) << "the one-time tab never locks";
    // Both tabs are tapped in each case, so the counts of one also show that tapping the tab that
    // is already selected still reports to the caller.
    screen.tester().tap(recurringTab);
    screen.tester().tap(oneTimeTab);
    screen.tester().pumpAndSettle();
    EXPECT_EQ(recurring, 1) << "a locked tab still calls its callback";
    EXPECT_EQ(oneTime, 1);
  }
}

// Shows the banner three times, with one leg, with two legs and all controls, and with no legs,
// and checks which lines and controls each set of props brings.
TEST(CheckoutPagePartsTest, RouteBannerLinesFollowItsInputs) {
  std::vector<bool> switched;
  int changes = 0;
  std::unique_ptr<AppScreen> current;
  // Replaces the screen and returns a plain pointer to the new one. That pointer is good until the
  // next call of show, which destroys the screen it points to.
  auto show = [&](PurchaseRouteBannerProps props) {
    // The old screen goes before the new one is made; assigning straight away would build the
    // second while the first still lives.
    current.reset();
    current = std::make_unique<AppScreen>(ScreenLook{"en", 1});
    current->show(padded({PurchaseRouteBanner::create(std::move(props))}));
    current->tester().pumpAndSettle();
    return current.get();
  };
  // The label says "Germany, Berlin" while the leg gives "Germany · Berlin", so finding the text
  // with the dot proves that the line comes from the route and not from locationLabel.
  show({.route = {{"Berlin", "Germany", "de"}}, .locationLabel = "Germany, Berlin"});
  EXPECT_TRUE(ui::find::byKey(key(PurchaseRouteBanner::kKey)).exists());
  EXPECT_TRUE(ui::find::text("Germany · Berlin").exists());
  EXPECT_FALSE(ui::find::byKey(key(PurchaseRouteBanner::kChangeKey)).exists()) << "no change button without onChange";
  EXPECT_FALSE(ui::find::byKey(key(PurchaseRouteBanner::kLocalDirectKey)).exists()) << "one line without a direct country";

  // Two legs switch the naming to the short form, and the second has no city so that the fallback
  // to its country is covered too. localDirect starts as true, which decides what the switch
  // reports when it is tapped.
  AppScreen* screen = show({.route = {{"Berlin", "Germany", "de"}, {"", "Netherlands", "nl"}},
        .locationLabel = "Germany, Berlin",
        .directCountry = DirectCountry{"ru", "Russia"},
        .localDirect = true,
        .onLocalDirectChanged = [&](bool on) { switched.push_back(on); },
        .onChange = [&] { ++changes; }});
  EXPECT_TRUE(ui::find::text("Berlin").exists()) << "a leg of a longer route is named by its city";
  EXPECT_TRUE(ui::find::text("Netherlands").exists()) << "or by its country without one";
  // The direct line is the translated text followed by a colon and the country's name, here ending
  // in ": Russia".
  EXPECT_TRUE(ui::find::text(screen->texts()->tr("purchase_local_sites_direct") + ": Russia").exists());
  screen->tester().tap(ui::find::byKey(key(PurchaseRouteBanner::kChangeKey)));
  screen->tester().tap(ui::find::byKey(key(PurchaseRouteBanner::kLocalDirectKey)));
  screen->tester().pumpAndSettle();
  EXPECT_EQ(changes, 1);
  // One entry, and it is false: the switch was on, so its tap asks for the opposite value. A
  // second entry would mean that the callback ran twice.
  EXPECT_EQ(switched, std::vector<bool>{false});

  // A direct country without onLocalDirectChanged: the switch is still built, which the lookup by
  // its key relies on, but it has nothing to call.
  show({.route = {}, .locationLabel = "Anywhere", .directCountry = DirectCountry{"ru", "Russia"}});
  EXPECT_TRUE(ui::find::text("Anywhere").exists()) << "without legs the label alone";
  EXPECT_FALSE(static_cast<bool>(widgetAt<ui::Switch>(ui::find::byKey(key(PurchaseRouteBanner::kLocalDirectKey))).props.onChanged))
      << "the switch is disabled without its callback";
}

// Checks the naming rule without a screen. A single leg joins country and city, equal names
// collapse to one ("Monaco" and "Monaco" give "Monaco"), and a missing part takes its separator
// with it. With single false the city stands alone, or the country when the city is empty.
TEST(CheckoutPagePartsTest, RouteLegNames) {
  struct Case {
    PurchaseRouteLeg leg;
    bool single;
    std::string name;
  };
  // The leg with spaces around its city and no country covers two rules at once: " Berlin " is
  // trimmed, and no separator is left where the country would be.
  const std::vector<Case> cases = {
      {{"Berlin", "Germany", "de"}, true, "Germany · Berlin"},
      {{"Monaco", "Monaco", "mc"}, true, "Monaco"},
      {{"", "Germany", "de"}, true, "Germany"},
      {{" Berlin ", "", "de"}, true, "Berlin"},
      {{"Berlin", "Germany", "de"}, false, "Berlin"},
      {{"", "Germany", "de"}, false, "Germany"},
  };
  for (const Case& c : cases) EXPECT_EQ(purchaseRouteLegName(c.leg, c.single), c.name) << c.name;
}

// The note's title and text appear without any props; the button depends on onPayOnce alone.
TEST(CheckoutPagePartsTest, CryptoNoteButtonOnlyWithItsAction) {
  {
    // The inner block destroys this screen before the second one is made.
    AppScreen screen({"en", 1});
    screen.show(padded({CryptoOnlyNote::create({})}));
    screen.tester().pumpAndSettle();
    EXPECT_TRUE(ui::find::byKey(key(CryptoOnlyNote::kKey)).exists());
    EXPECT_TRUE(ui::find::text(screen.texts()->tr("crypto_only_note_title")).exists());
    EXPECT_TRUE(ui::find::text(screen.texts()->tr("crypto_only_note_text")).exists());
    EXPECT_FALSE(ui::find::byKey(key(CryptoOnlyNote::kPayOnceKey)).exists());
  }

  // Declared outside the block because the second screen's callback counts into it; the tap must
  // arrive exactly once.
  int paid = 0;
  AppScreen second({"en", 1});
  second.show(padded({CryptoOnlyNote::create({.onPayOnce = [&] { ++paid; }})}));
  second.tester().pumpAndSettle();
  second.tester().tap(ui::find::byKey(key(CryptoOnlyNote::kPayOnceKey)));
  second.tester().pumpAndSettle();
  EXPECT_EQ(paid, 1);
}

// With no limits the entry uses plain texts that name no numbers; with limits it fills the rate
// and the client count into another pair of texts.
TEST(CheckoutPagePartsTest, FreeEntryTextsWithAndWithoutLimits) {
  {
    AppScreen screen({"en", 1});
    screen.show(padded({FreeActivationEntry::create({})}));
    screen.tester().pumpAndSettle();
    EXPECT_TRUE(ui::find::text(screen.texts()->tr("free_entry_button_plain")).exists());
    EXPECT_TRUE(ui::find::text(screen.texts()->tr("free_offer_subtitle_plain")).exists());
  }

  // The two numbers differ on purpose for the checks below: 25 must end up in the button's text
  // and 2 in the subtitle, so swapped arguments would fail.
  FreeVpnLimits limits;
  limits.maxClients = 2;
  limits.rateMbps = 25;
  int pressed = 0;
  AppScreen second({"en", 1});
  second.show(padded({FreeActivationEntry::create({.onPressed = [&] { ++pressed; }, .limits = limits})}));
  second.tester().pumpAndSettle();
  EXPECT_TRUE(ui::find::text(second.texts()->tr("free_entry_button", {{"rate", "25"}})).exists());
  EXPECT_TRUE(ui::find::text(second.texts()->tr("free_offer_subtitle", {{"clients", "2"}})).exists());
  second.tester().tap(ui::find::byKey(key(FreeActivationEntry::kButtonKey)));
  second.tester().pumpAndSettle();
  EXPECT_EQ(pressed, 1);
}

// Pins the exact text, with the type's name and the dot in front of the value, so any change to
// that form fails here.
TEST(CheckoutPagePartsTest, NopayActionTextForms) {
  EXPECT_EQ(toString(NopayCheckoutAction::none), "NopayCheckoutAction.none");
  EXPECT_EQ(toString(NopayCheckoutAction::sharedExitOnly), "NopayCheckoutAction.sharedExitOnly");
  EXPECT_EQ(toString(NopayCheckoutAction::freeConnected), "NopayCheckoutAction.freeConnected");
}

// Lays the parts out in one column and takes a picture of it in each look. Apart from the asset
// check it expects nothing of the layout itself; the pictures are for viewing.
TEST(CheckoutPagePartsScreensTest, EveryPartInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look, {400, 1100});
    const toolkit::l10n::Localizations& texts = *screen.texts();
    // Limits are set so that the entry shows its texts with numbers in the pictures.
    FreeVpnLimits limits;
    limits.maxClients = 1;
    limits.rateMbps = 10;
    ui::WidgetList benefits;
    // Each benefit brings its own gap of 8 below it, so the list can grow without any spacing to
    // adjust.
    for (const auto& [label, icon] : kPremiumBenefits) {
      benefits.push_back(PremiumBenefit::create({.label = texts.tr(label), .icon = icon}));
      benefits.push_back(ui::SizedBox::create({.height = 8}));
    }
    // The toggle appears twice with recurring set, once free and once locked, so both looks of the
    // same choice can be compared; the banner appears with all its controls and with none.
    ui::WidgetList children{
        PurchaseModeToggle::create({.oneTimeLabel = texts.tr("one_time_purchase"),
                                    .recurringLabel = texts.tr("auto_renewal"),
                                    .recurring = true,
                                    .onOneTime = [] {},
                                    .onRecurring = [] {}}),
        ui::SizedBox::create({.height = 12}),
        PurchaseModeToggle::create({.oneTimeLabel = texts.tr("one_time_purchase"),
                                    .recurringLabel = texts.tr("auto_renewal"),
                                    .recurring = true,
                                    .onOneTime = [] {},
                                    .onRecurring = [] {},
                                    .locked = true}),
        ui::SizedBox::create({.height = 12}),
        PurchaseRouteBanner::create({.route = {{"Berlin", "Germany", "de"}, {"Amsterdam", "Netherlands", "nl"}},
                                     .locationLabel = "Berlin → Amsterdam",
                                     .directCountry = DirectCountry{"ru", "Russia"},
                                     .localDirect = true,
                                     .onLocalDirectChanged = [](bool) {},
                                     .onChange = [] {}}),
        ui::SizedBox::create({.height = 12}),
        PurchaseRouteBanner::create({.route = {{"Berlin", "Germany", "de"}}, .locationLabel = "Berlin"}),
        ui::SizedBox::create({.height = 12}),
        CryptoOnlyNote::create({.onPayOnce = [] {}}),
        ui::SizedBox::create({.height = 12}),
        CryptoHowTo::create({}),
        ui::SizedBox::create({.height = 12}),
        FreeActivationEntry::create({.onPressed = [] {}, .limits = limits}),
        ui::SizedBox::create({.height = 16})};
    // Moves the benefits to the end of the column; the emptied pointers left behind are not used
    // again.
    for (ui::WidgetPtr& benefit : benefits) children.push_back(std::move(benefit));
    screen.show(padded(std::move(children)));
    screen.tester().pumpAndSettle();
    // The order counts: images may finish loading after the layout has settled, and a picture
    // taken earlier could lack them.
    screen.waitForImages();
    screen.screenshot("checkout_page_parts");
    screen.expectCleanAssets();
    // Takes the parts off the tree while the screen is still alive, before the loop destroys it.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
}

}  // namespace
}  // namespace korvel::app
