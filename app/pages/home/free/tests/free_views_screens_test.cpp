// The free tier's views through the app's theme, fonts and translations: their texts, keys and
// looks, and screenshots of the free tier under a selected free service and of the problem sheet.

#include <gtest/gtest.h>

#include <string>

#include "app/features/free_tier/cards/free_offer_cards.h"
#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/free/free_offer_dialogs.h"
#include "app/widgets/home/free/free_speed_cap_banner.h"
#include "app/widgets/home/free/free_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/service_connection_caption.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// The text is copied into the key, so a caller may pass the c_str() of a temporary, as the problem
// sheet test does.
ui::KeyRef key(const char* k) { return ui::ValueKey<std::string>::make(k); }

// The views on the app's background, top to bottom under the status area, as the sheet lays
// its selected service's extras out.
ui::WidgetPtr onBackground(ui::WidgetList children) {
  ui::WidgetList spaced;
  // Each view is followed by a gap of 12, the last one too. The children are moved out, so the
  // caller's list is spent afterwards.
  for (ui::WidgetPtr& child : children) {
    spaced.push_back(std::move(child));
    spaced.push_back(ui::SizedBox::create({.height = 12}));
  }
  // The scroll view lets a set of views taller than the screen be laid out at full height, and the
  // stretched column gives each view the whole width between the side paddings.
  return ui::ColoredBox::create(
      {.color = KorvelPalette::base,
       .child = ui::SingleChildScrollView::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 24, 16, 24)),
            .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = std::move(spaced)})})});
}

std::optional<FreeVpnCapabilities> caps(const std::string& json) {
  return FreeVpnCapabilities::fromJson(json::Json::parse(json));
}

// Only the fields the caption needs to treat the service as free and name its place; the id is
// plain text here and stands for no stored service.
ActiveServicePtr freeService() {
  return ActiveService::fromJson(json::Json::parse(
      R"({"id":"free:saved","service_tier":"free","vpn_tier":"free","billing_mode":"free","location":"Frankfurt"})"));
}

// The limits have to stay in this text: the screenshots below read ready->limits directly, so the
// capabilities must parse to a value.
constexpr const char* kReady = R"({"available": true, "limits": {"max_clients": 1, "rate_mbps": 10, "period_days": 30,
                                   "free_days_left": 21}, "default_domestic_profile": {"rules_version": "1"}})";

// The dialog gets no limits, so the 30 days and 10 Mbit/s it shows are its own defaults.
// sharedFirst decides which choice is the filled button, while the shared choice keeps its key in
// both forms.
TEST(FreeViewsTest, ThePreConnectOfferWithoutLimitsAndTheFilledButtonsKey) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (bool sharedFirst : {true, false}) {
    AppScreen screen({"en", 1});
    screen.show(ui::Center::create({.child = FreePreConnectOfferDialog::create({.sharedFirst = sharedFirst})}));
    screen.tester().pump();
    EXPECT_TRUE(find::text("30 days at 10 Mbit/s", true).exists());
    EXPECT_TRUE(find::text("Continue free (30 days, 10 Mbit/s)").exists());
    // Looked up by key and then told apart by type: dynamic_cast on a pointer gives null for
    // another class, so the two checks together demand exactly the filled or exactly the outlined
    // button.
    const ui::Widget& shared = *screen.tester().element(find::byKey(key(FreePreConnectOfferDialog::kSharedKey))).widget();
    EXPECT_EQ(dynamic_cast<const FreePrimaryAction*>(&shared) != nullptr, sharedFirst);
    EXPECT_EQ(dynamic_cast<const FreeOutlineAction*>(&shared) != nullptr, !sharedFirst);
  }
}

// The banner's lines in the shipped texts: every language has its own.
TEST(FreeViewsTest, TheSpeedCapBannersTextsByLanguage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Returns the pair of banner line and button text for a cap of 10 and an unlock of 400. No
  // widget is drawn; the texts are read straight from the shipped translations.
  const auto lines = [](const char* language) { return freeSpeedCapLines(*screen_testing::shippedTexts(language), 10, 400); };
  EXPECT_EQ(lines("en"),
            std::make_pair(std::string("Speed is capped at 10 Mbps — unlock up to 400 Mbps"), std::string("Unlock 400 Mbps →")));
  EXPECT_EQ(lines("ru").second, "Ускорить до 400 Мбит/с →");
  EXPECT_EQ(lines("zh").first, "速度受限于 10 Mbps — 解锁高达 400 Mbps");
  EXPECT_EQ(lines("de").first, "Die Geschwindigkeit ist auf 10 Mbit/s begrenzt — bis zu 400 Mbit/s freischalten");
  // These languages are held only to differ from English, which catches a missing translation that
  // falls back to it. Pairs are unequal as soon as one of their two texts differs.
  for (const char* language : {"ar", "es", "fr", "id", "it", "pt", "tr", "ur"}) {
    EXPECT_NE(lines(language), lines("en")) << language;
  }
}

// The expected 34 is 2 × (16 + 1): spacing and border on both sides, and nothing for the absent
// child.
TEST(FreeViewsTest, AnEmptyPanelIsItsInnerSpacing) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  AppScreen screen({"en", 1});
  screen.show(ui::Align::create({.alignment = ui::Alignment::topLeft, .child = FreePanel::create({.key = key("panel")})}));
  screen.tester().pump();
  // The inner spacing on each side and the 1-pixel border.
  EXPECT_EQ(screen.tester().getSize(find::byKey(key("panel"))), (ui::Size{34, 34}));
}

// Each callback writes its name, so the final list shows which ones ran, how often and in what
// order. The dismiss button lies inside a banner that has a tap action of its own; "dismiss"
// without a "tap" beside it proves that the press does not reach both.
TEST(FreeViewsTest, TheContinueButtonsAndTheBannersActions) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  AppScreen screen({"en", 1});
  std::vector<std::string> ran;
  screen.show(onBackground({
      FreeHomeContinueButton::create({.onShared = [&] { ran.push_back("shared"); },
                                      .onPersonal = [&] { ran.push_back("personal"); }}),
      FreeSpeedCapBanner::create({.onTap = [&] { ran.push_back("tap"); }, .onDismiss = [&] { ran.push_back("dismiss"); }}),
  }));
  screen.tester().pump();
  screen.tester().tap(find::byKey(key(FreeHomeContinueButton::kSharedKey)));
  screen.tester().tap(find::byKey(key(FreeHomeContinueButton::kPersonalKey)));
  screen.tester().tap(find::byKey(key(FreeSpeedCapBanner::kDismissKey)));
  // The banner was created without speeds, so this text also depends on its default unlock speed
  // of 400.
  screen.tester().tap(find::text("Unlock 400 Mbps →"));
  screen.tester().pump();
  EXPECT_EQ(ran, (std::vector<std::string>{"shared", "personal", "dismiss", "tap"}));
}

// Takes three pictures of the home extras in every look: a running free period with the upsell,
// the speed cap banner with a promo code, and an ended period with the continue buttons.
TEST(FreeTierScreens, TheFreeTierUnderASelectedFreeService) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const auto ready = caps(kReady);
  // Has a reason but no limits, so the ended views must manage without them.
  const auto expired = caps(R"({"blocked_reason": "free_period_expired"})");
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Built anew for each look because the views are moved into the screen below and cannot be
    // shown twice.
    struct Shot {
      const char* name;
      ui::WidgetList views;
    } shots[] = {
        {"free_home_selected",
         {ServiceConnectionCaption::create({.service = freeService(), .capabilities = ready}),
          FreeHomeUpgradeStrip::create({.onTap = [] {}, .limits = ready->limits, .trialAvailable = true}),
          FreeUpsellCard::create({.speedMbps = 400, .onCompare = [] {}, .onShared = [] {}, .onPersonal = [] {},
                                  .onTrial = [] {}})}},
        {"free_home_speed_cap",
         {ServiceConnectionCaption::create({.service = freeService(), .capabilities = ready}),
          FreeSpeedCapBanner::create({.onTap = [] {}, .onDismiss = [] {}, .rateMbps = 10, .unlockMbps = 400}),
          FreeHomeUpgradeStrip::create({.onTap = [] {}, .limits = ready->limits, .promoCode = "FREE20",
                                        .discountPct = 20})}},
        {"free_home_ended",
         {ServiceConnectionCaption::create({.service = freeService(), .capabilities = expired}),
          FreeHomeContinueButton::create({.onShared = [] {}, .onPersonal = [] {}})}},
    };
    for (Shot& shot : shots) {
      AppScreen screen(look);
      screen.show(onBackground(std::move(shot.views)));
      screen.tester().pump();
      // The first frame has to be pumped before this, since building the views is what asks for
      // their images; a screenshot taken earlier could lack them.
      screen.waitForImages();
      screen.screenshot(shot.name);
      if (std::string(shot.name) == "free_home_ended") {
        // The caption and the continue buttons are on screen together, and the count of exactly
        // one makes sure the ended text is not drawn by both. It is looked up through the screen's
        // own texts, so the check works in every language.
        EXPECT_EQ(find::text(screen.texts()->tr("free_home_ended_short")).count(), 1u);
      }
      screen.expectCleanAssets();
      // Replaces the views with an empty box, so they are unmounted and the tester goes idle while
      // the screen still exists, before the next one is made.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
    }
  }
}

TEST(FreeTierScreens, TheProblemSheet) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look);
    // An empty page whose only job is to be found by key: the sheet needs an element of a built
    // tree to open from, hence the pump before it.
    screen.show(ui::ColoredBox::create({.key = key("page"), .color = KorvelPalette::base}));
    screen.tester().pump();
    const FreeVpnError error{.reason = "free_no_seats"};
    // Worked out before the sheet opens and captured by value, because the builder runs on later
    // frames.
    const std::string text = error.describe(std::nullopt, *screen.texts());
    ui::showModalBottomSheet(screen.tester().element(find::byKey(key("page"))),
                             {.builder = [text, error](ui::BuildContext&) -> ui::WidgetPtr {
                                return ui::Padding::create(
                                    {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 8, 20, 28)),
                                     .child = FreeProblemCard::create({.message = text,
                                                                       .error = error,
                                                                       .onShared = [] {},
                                                                       .onCompare = [] {},
                                                                       .onRetry = [] {}})});
                              },
                              .showDragHandle = true,
                              .backgroundColor = KorvelPalette::darkSurface})
        .ignore();
    // Runs frames until nothing moves any more, so the buttons are looked up and the picture is
    // taken with the sheet fully open, not halfway up.
    screen.tester().pumpAndSettle();
    // The expected buttons come from the same function that lists the actions for an error, so for
    // free_no_seats every listed action must have its button on the card, whatever the list holds.
    for (FreeProblemAction action : freeProblemActions(error)) {
      EXPECT_TRUE(find::byKey(key(freeProblemActionKey(action).c_str())).exists());
    }
    screen.waitForImages();
    screen.screenshot("free_problem_sheet");
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
