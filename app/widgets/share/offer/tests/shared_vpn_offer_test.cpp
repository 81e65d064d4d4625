// The shared-VPN offer in the program's look: which tabs show, are selected and take taps,
// the discount badge, the subtitle and chips of the chosen tariff, and the unavailability
// note; English and Arabic screenshots under test_output/screens.

#include "app/widgets/share/offer/shared_vpn_offer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Finders match on the key's string, so the names passed here have to be the very constants the
// widget was built with.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Holds the one screen under test. show() has to run before subtitle(), tr() or any lookup by key,
// because they read from the screen it creates.
class SharedVpnOfferTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  void show(const ScreenLook& look, ui::WidgetPtr child) {
    // One screen at a time: each holds an executor scope over the one before it.
    screen.reset();
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 900});
    // Padding of 16 on both sides leaves the offer 368 of the 400 logical pixels.
    screen->show(ui::Padding::create({.padding = ui::EdgeInsets::all(16), .child = std::move(child)}));
    // Let frames run until nothing is pending, so the checks after show() read the finished tree.
    screen->tester().pumpAndSettle();
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  // Reads the string the Text widget was given, which lets tests compare it with tr() of the
  // expected key.
  std::string subtitle() { return screen->tester().widget<ui::Text>(find::byKey(key(SharedVpnOffer::kSubtitleKey))).props.data; }
  // Translates with the texts of the screen now shown, so an expectation is in the same language
  // as the widget.
  std::string tr(const std::string& k) { return screen->texts()->tr(k); }
  std::unique_ptr<AppScreen> screen;
};

// Builds the offer from three switches, taps each tab that is present and compares the recorded
// calls with the row.
TEST_F(SharedVpnOfferTest, TabsTakeTapsOnlyWhenTheyMayBeChosen) {
  std::vector<std::string> calls;
  auto offer = [&](bool selectable, bool withFree, bool withTariff) {
    SharedVpnOfferProps props{.sharedSelectable = selectable, .discountPercent = 30};
    // One callback serves both paid tabs and its flag tells which was tapped; a row without it
    // leaves onTariff empty.
    if (withTariff) props.onTariff = [&calls](bool shared) { calls.push_back(shared ? "shared" : "personal"); };
    if (withFree) props.onFree = [&calls] { calls.push_back("free"); };
    return SharedVpnOffer::create(std::move(props));
  };
  struct Case {
    bool selectable, withFree, withTariff;
    std::vector<std::string> calls;
  };
  // Row one lets every tab answer. In row two shared is not selectable, so its tap records
  // nothing, and without onFree there is no free tab. In row three shared is selectable, but with
  // no onTariff neither paid tab has anything to call.
  for (const Case& c : std::vector<Case>{{true, true, true, {"shared", "personal", "free"}},
                                         {false, false, true, {"personal"}},
                                         {true, false, false, {}}}) {
    calls.clear();
    show({"en", 1}, offer(c.selectable, c.withFree, c.withTariff));
    // The expected lists follow this tapping order: shared, personal, free.
    for (const char* k : {SharedVpnOffer::kSharedKey, SharedVpnOffer::kPersonalKey, SharedVpnOffer::kFreeKey}) {
      // The guard skips the free tab in the rows that pass no onFree.
      if (shows(k)) screen->tester().tap(find::byKey(key(k)));
    }
    // A failure prints the three flags as digits, so "001" is the row with onTariff alone.
    EXPECT_EQ(calls, c.calls) << c.selectable << c.withFree << c.withTariff;
    EXPECT_EQ(shows(SharedVpnOffer::kFreeKey), c.withFree);
    EXPECT_TRUE(shows(SharedVpnOffer::kDiscountKey));
    // The badge uses the minus sign U+2212, so a plain ASCII hyphen before 30% would not match.
    EXPECT_EQ(find::text("\u221230%").count(), 1u);
    // The note is the exact opposite of selectable: it appears when shared cannot be chosen.
    EXPECT_EQ(shows(SharedVpnOffer::kNoteKey), !c.selectable);
  }
}

// Three offers in turn: shared chosen, shared not selectable under store checkout, and free
// chosen.
TEST_F(SharedVpnOfferTest, TheSubtitleChipsAndNoteFollowTheChoice) {
  show({"en", 1}, SharedVpnOffer::create({.sharedSelected = true, .sharedSelectable = true, .onTariff = [](bool) {}}));
  EXPECT_EQ(subtitle(), tr("shared_vpn_selected_subtitle"));
  for (const char* chip : {"shared_vpn_draxo_only", "shared_vpn_ten_clients", "shared_vpn_shared_ip"}) {
    EXPECT_EQ(find::text(tr(chip)).count(), 1u) << chip;
  }
  EXPECT_FALSE(shows(SharedVpnOffer::kDiscountKey)) << "no discount: no badge";

  // With storeCheckout set the note carries the store's own wording, checked below by its text.
  show({"en", 1}, SharedVpnOffer::create({.sharedSelectable = false, .storeCheckout = true, .onTariff = [](bool) {}}));
  EXPECT_EQ(subtitle(), tr("shared_vpn_personal_subtitle"));
  EXPECT_EQ(find::text(tr("shared_vpn_dedicated_chip")).count(), 1u);
  EXPECT_EQ(find::text(tr("shared_vpn_store_unavailable")).count(), 1u);

  // Free selected: neither paid tab is selected and no note, even when shared cannot be bought.
  show({"en", 1}, SharedVpnOffer::create({.sharedSelected = true, .freeSelected = true, .onTariff = [](bool) {}, .onFree = [] {}}));
  EXPECT_FALSE(shows(SharedVpnOffer::kNoteKey));
  // Both sharedSelected and freeSelected are set here; free wins, so the shared subtitle and its
  // chips must stay away.
  EXPECT_NE(subtitle(), tr("shared_vpn_selected_subtitle"));
  EXPECT_EQ(find::text(tr("shared_vpn_ten_clients")).count(), 0u);
}

TEST_F(SharedVpnOfferTest, Screens) {
  // Arabic runs right to left, so the second pass also captures the mirrored layout.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    // The discount goes with selectable: 30 percent when shared can be chosen, otherwise no badge.
    auto tariff = [](bool shared, bool free, bool selectable) {
      return SharedVpnOffer::create({.sharedSelected = shared,
                                     .freeSelected = free,
                                     .sharedSelectable = selectable,
                                     .onTariff = [](bool) {},
                                     .onFree = [] {},
                                     .discountPercent = selectable ? std::optional<int>(30) : std::nullopt});
    };
    // From top to bottom: personal chosen, shared chosen, free chosen, and personal with shared
    // unavailable.
    show(look, ui::Column::create({.children = {tariff(false, false, true), ui::SizedBox::create({.height = 16}),
                                                tariff(true, false, true), ui::SizedBox::create({.height = 16}),
                                                tariff(false, true, true), ui::SizedBox::create({.height = 16}),
                                                tariff(false, false, false)}}));
    // Images load apart from the frames, so wait for them or the shot could miss icons.
    screen->waitForImages();
    screen->screenshot("shared_vpn_offer");
    screen->expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
