// The tariff tabs as users see them, in English and Arabic: which tabs show and take taps,
// and the seat discount on the shared tab.
//
//   test_output/screens/shared_vpn_offer_<look>.png

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/tariff/shared_vpn_offer.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Builds the same ValueKey that the widget makes from its public key constants, so the finder
// matches by value.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Each tap is logged as a string, tier and placement joined by "@", so one comparison checks the
// tabs, their arguments and their order.
TEST(SharedVpnOfferTest, TabsCallTheActionWithTheirTierOnlyWhenTheyMayBeChosen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  std::vector<std::string> calls;
  std::unique_ptr<AppScreen> shown;
  auto show = [&](bool selectable, bool withFree) {
    // Destroys the old screen before the new one is built. Assigning alone would construct the new
    // AppScreen while the old one still exists.
    shown.reset();
    shown = std::make_unique<AppScreen>(ScreenLook{"en", 1});
    AppScreen& screen = *shown;
    SharedVpnOfferProps props{.sharedSelectable = selectable,
                              .onTariff = [&calls](bool shared, const std::string& placement) {
                                calls.push_back(std::string(shared ? "shared" : "personal") + "@" + placement);
                              },
                              .discountPercent = 30};
    // onFree is left empty otherwise, which has to remove the FREE tab and not merely disable it.
    if (withFree) props.onFree = [&calls] { calls.push_back("free"); };
    screen.show(ui::Padding::create({.padding = ui::EdgeInsets::all(16), .child = SharedVpnOffer::create(std::move(props))}));
    screen.tester().pumpAndSettle();
  };

  show(true, true);
  AppScreen* screen = shown.get();
  screen->tester().tap(ui::find::byKey(key(SharedVpnOffer::kSharedKey)));
  screen->tester().tap(ui::find::byKey(key(SharedVpnOffer::kPersonalKey)));
  screen->tester().tap(ui::find::byKey(key(SharedVpnOffer::kFreeKey)));
  // The widget does not move its own selection, so all three taps land on the same unchanged tabs
  // and each one is reported.
  EXPECT_EQ(calls, (std::vector<std::string>{"shared@checkout", "personal@checkout", "free"}));
  EXPECT_EQ(ui::find::byKey(key(SharedVpnOffer::kDiscountKey)).count(), 1u);

  calls.clear();
  // Replaces the AppScreen, so the `screen` pointer taken above is no longer valid; the lines
  // below go through `shown` again.
  show(false, false);
  EXPECT_EQ(ui::find::byKey(key(SharedVpnOffer::kFreeKey)).count(), 0u);
  // onTariff is set in this run too, so the empty list shows that it is sharedSelectable that
  // blocks the tap, not a missing callback.
  shown->tester().tap(ui::find::byKey(key(SharedVpnOffer::kSharedKey)));
  EXPECT_TRUE(calls.empty());
}

TEST(SharedVpnOfferTest, Screens) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look);
    // The flags are shared, free and selectable, in this order. Without selectable the discount is
    // left out as well, so that state is drawn without a badge.
    auto tariff = [](bool shared, bool free, bool selectable) {
      return SharedVpnOffer::create({.sharedSelected = shared,
                                     .freeSelected = free,
                                     .sharedSelectable = selectable,
                                     .onTariff = [](bool, const std::string&) {},
                                     .onFree = [] {},
                                     .discountPercent = selectable ? std::optional<int>(30) : std::nullopt});
    };
    // Stacks four states in one picture: personal, shared and free selected, then personal with
    // sharing unavailable, which shows the other note. The callbacks do nothing but must be set,
    // or the tabs would be drawn as disabled and FREE would be absent.
    screen.show(ui::Padding::create(
        {.padding = ui::EdgeInsets::all(16),
         .child = ui::Column::create({.children = {tariff(false, false, true), ui::SizedBox::create({.height = 16}),
                                                   tariff(true, false, true), ui::SizedBox::create({.height = 16}),
                                                   tariff(false, true, true), ui::SizedBox::create({.height = 16}),
                                                   tariff(false, false, false)}})}));
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    screen.screenshot("shared_vpn_offer");
  }
}

}  // namespace
}  // namespace korvel::app
