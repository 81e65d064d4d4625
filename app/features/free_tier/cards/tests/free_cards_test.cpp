// The free tier's cards and panels through the app's theme and shipped translations: which
// texts and buttons each shows for its inputs, the actions its buttons run, the first-hour
// countdown on virtual time, and screenshots in English and Arabic.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/free_tier/cards/free_facts.h"
#include "app/features/free_tier/cards/free_first_hour_offer_card.h"
#include "app/features/free_tier/cards/free_offer_cards.h"
#include "app/features/free_tier/cards/free_period_status_card.h"
#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/features/free_tier/cards/free_unavailable_panel.h"
#include "app/models/free_tier/free_fact_texts.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/free/free_offer_dialogs.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// The cards' key constants are `const char*`; turning them into `std::string` first makes a lookup
// compare the text of a key and not its pointer.
ui::KeyRef key(const std::string& k) { return ui::ValueKey<std::string>::make(k); }

// Builds limits of 2 clients and 10 Mbps. `extra` is spliced in just before the closing brace, so
// it must be empty or begin with a comma: `, "free_days_left": 7` gives `{"max_clients": 2,
// "rate_mbps": 10, "free_days_left": 7}`. Neither a period nor a device count is set unless
// `extra` adds it, so the tests without them exercise the defaults. Callers that dereference the
// result rely on the JSON being accepted.
std::optional<FreeVpnLimits> limits(const std::string& extra = "") {
  return FreeVpnLimits::fromJson(json::Json::parse(R"({"max_clients": 2, "rate_mbps": 10)" + extra + "}"));
}
// Takes the whole JSON object, unlike `limits`, so a test names just the fields it is about and
// leaves the rest to the defaults.
FreeVpnCapabilities caps(const std::string& text) { return FreeVpnCapabilities::fromJson(json::Json::parse(text)); }
std::optional<FreeUpsell> upsell(const std::string& text) { return FreeUpsell::fromJson(json::Json::parse(text)); }

// Stacks the cards under test on the app's base color, with a gap of 12 after each one, the last
// included. `children` is taken by value because the loop moves the widgets out of it. The scroll
// view lets a stack be taller than the screen, and `stretch` gives the cards the full width less
// 16 on either side.
ui::WidgetPtr column(ui::WidgetList children) {
  ui::WidgetList spaced;
  for (ui::WidgetPtr& child : children) {
    spaced.push_back(std::move(child));
    spaced.push_back(ui::SizedBox::create({.height = 12}));
  }
  return ui::ColoredBox::create(
      {.color = KorvelPalette::base,
       .child = ui::SingleChildScrollView::create(
           {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 24, 16, 24)),
            .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                         .children = std::move(spaced)})})});
}

// Shows `widget` as a new screen: the navigator of the screen before it goes first.
void showFresh(AppScreen& screen, ui::WidgetPtr widget) {
  // An empty box takes the old tree down, so a card of the same type on the next screen starts
  // with new state and not with what the last one held. Callers still pump once after `showFresh`
  // before they look for anything.
  screen.tester().pumpWidget(ui::SizedBox::create({}));
  screen.show(std::move(widget));
}

// GoogleTest builds a new fixture for each test, so `_en` starts without widgets or timers from
// another test. Within one test the screen is shared, which is why the tests switch content
// through `showFresh`.
class FreeCardsTest : public ::testing::Test {
 protected:
  // Runs after `_en` has been constructed. The plain `TEST`s that draw have no fixture and call
  // the macro themselves.
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  // Expectations built from these texts follow a change of wording. Where the wording, a plural
  // form or a number is itself under test, the tests spell the string out.
  const toolkit::l10n::Localizations& en() { return *_en.texts(); }
  AppScreen _en{ScreenLook{"en", 1}};
};

// Compares whole lists, so the order of the chips counts as well as their presence: protocol,
// speed, traffic, devices, shared IP, period.
TEST_F(FreeCardsTest, FactChips) {
  const auto& t = en();
  struct Case {
    const char* name;
    std::optional<FreeVpnLimits> limits;
    std::vector<std::string> chips;
  };
  const std::string draxo = t.tr("shared_vpn_draxo_only"), traffic = t.tr("free_chip_traffic"),
                    one = t.tr("free_chip_one_device"), ip = t.tr("free_chip_shared_ip");
  // Without limits the speed falls back to 0 while the period falls back to 30 days and the
  // devices to one. Any of the optional fields changes one chip: a traffic cap removes the traffic
  // chip, `devices` 3 switches to the plural text, and the unlocked flag replaces the number of
  // days.
  const Case cases[] = {
      {"no limits", std::nullopt,
       {draxo, t.tr("free_chip_speed", {{"rate", "0"}}), traffic, one, ip, t.tr("free_chip_period", {{"days", "30"}})}},
      {"a traffic cap drops the traffic chip", limits(R"(, "traffic_limit_bytes": 100, "period_days": 14)"),
       {draxo, t.tr("free_chip_speed", {{"rate", "10"}}), one, ip, t.tr("free_chip_period", {{"days", "14"}})}},
      {"three devices, unlocked", limits(R"(, "devices": 3, "free_unlocked_by_paid": true)"),
       {draxo, t.tr("free_chip_speed", {{"rate", "10"}}), traffic, t.plural("free_chip_devices", 3, {{"devices", "3"}}), ip,
        t.tr("free_chip_period_unlocked")}},
  };
  for (const Case& c : cases) EXPECT_EQ(freeFactChips(t, c.limits), c.chips) << c.name;
  // Guards the third case above: if the plural lookup returned the one-device text, that case
  // could not tell the two chips apart.
  EXPECT_NE(t.plural("free_chip_devices", 3, {{"devices", "3"}}), t.tr("free_chip_one_device"));
  // With no limits the client count falls back to 0, as the speed does in the chips.
  EXPECT_EQ(freeOfferSubtitle(t, std::nullopt), t.tr("free_offer_subtitle", {{"clients", "0"}}));
  // The language code and the path differ for Chinese: `zh` maps to the prefix `/cn`, while
  // English has no prefix.
  EXPECT_EQ(freeTermsPath("zh"), "/cn/terms-of-use");
  EXPECT_EQ(freeTermsPath("en"), "/terms-of-use");
}

// Puts an uncapped and a capped block on one screen, so the counts below also show that neither
// block carries the other's text.
TEST_F(FreeCardsTest, FairUseFollowsTheTrafficCap) {
  showFresh(_en, column({FreeFactsBlock::create({.limits = limits(), .showChips = true}),
                   FreeFactsBlock::create({.key = key("capped"), .limits = limits(R"(, "traffic_limit_bytes": 5)")})}));
  _en.tester().pump();
  EXPECT_EQ(find::text(en().tr("free_fair_use")).count(), 1u);
  EXPECT_EQ(find::text(en().tr("free_fair_use_limited")).count(), 1u);
  EXPECT_EQ(find::text(en().tr("free_chip_traffic")).count(), 1u) << "chips only where asked";
  // Two links for two blocks: the terms stay reachable whether or not the traffic is capped.
  EXPECT_EQ(find::byKey(key(FreeFairUseLine::kTermsKey)).count(), 2u);
  _en.expectCleanAssets();
}

// Checks the numbers behind the period card without drawing anything, which is why this test needs
// neither a screen nor fonts.
TEST(FreePeriodProgressTest, DaysLeftExpiryAndTheBar) {
  // The expected values are unlocked, days in the period, days left, expiring, and the filled part
  // of the bar. The bar shows the time used: 7 of 30 left gives (30 - 7) / 30 = 23/30. With 30
  // left that would be 0 and with 45 left it would be negative, so both are raised to 0.08.
  // Expiring begins at 7 days, not at 8; an unlocked period is not expiring even with 2 days left,
  // and its bar is full.
  struct Case {
    const char* name;
    std::string extra;
    FreePeriodProgress progress;
  } cases[] = {
      {"7 of 30 left is expiring", R"(, "free_days_left": 7)", {false, 30, 7, true, 23.0 / 30}},
      {"8 of 30 left is active", R"(, "free_days_left": 8)", {false, 30, 8, false, 22.0 / 30}},
      {"all left draws 8 %", R"(, "free_days_left": 30)", {false, 30, 30, false, 0.08}},
      {"more than the period draws 8 %", R"(, "free_days_left": 45)", {false, 30, 45, false, 0.08}},
      {"none left is full", R"(, "free_days_left": 0)", {false, 30, 0, true, 1.0}},
      {"no count: the whole period", "", {false, 30, 30, false, 0.08}},
      {"unlocked", R"(, "free_days_left": 2, "free_unlocked_by_paid": true)", {true, 30, 2, false, 1.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(FreePeriodProgress::of(*limits(c.extra)), c.progress) << c.name;
}

TEST_F(FreeCardsTest, ALastDayIsCountedInTheSingular) {
  showFresh(_en, column({FreePeriodStatusCard::create({.limits = *limits(R"(, "free_days_left": 1)")})}));
  _en.tester().pump();
  // Spelled out in full: an expectation built through the plural lookup would agree with the card
  // even if both picked the wrong form.
  EXPECT_TRUE(find::text("Only 1 day of free use left. Keep your connection with a paid plan.").exists());
}

TEST_F(FreeCardsTest, PeriodCardTextsAndOffers) {
  std::vector<std::string> ran;
  // Makes an action that notes its name in `ran`. The name is captured by value because the
  // parameter is gone by the time a button runs the action; `ran` is captured by reference so that
  // all actions write to one list.
  auto run = [&ran](std::string what) { return [&ran, what] { ran.push_back(what); }; };
  showFresh(_en, column({FreePeriodStatusCard::create({.limits = *limits(R"(, "free_days_left": 7, "free_referral_bonus_days": 14,
                                                     "free_referrals_count": 2)"),
                                                 .onShared = run("shared"),
                                                 .onPersonal = run("personal"),
                                                 .routeLabel = "Germany · Frankfurt",
                                                 .upsell = upsell(R"({"shared_year": "$29", "trial_available": true})")})}));
  _en.tester().pump();
  const auto& t = en();
  // 7 days left is within the expiring range, so the card uses the urgent wording with the count
  // in it.
  EXPECT_TRUE(find::text("Only 7 days of free use left. Keep your connection with a paid plan.").exists());
  EXPECT_TRUE(find::text(t.tr("free_referral_bonus_active", {{"bonus", "14"}, {"friends", "2"}})).exists());
  EXPECT_TRUE(find::text(t.tr("free_period_route_saved", {{"route", "Germany · Frankfurt"}})).exists());
  // Both labels depend on the upsell: `shared_year` supplies the price in the first, and
  // `trial_available` selects the trial wording for the second.
  EXPECT_TRUE(find::text(t.tr("free_period_cta_shared_year", {{"price", "$29"}})).exists());
  EXPECT_TRUE(find::text(t.tr("free_period_cta_personal_trial")).exists());
  _en.tester().tap(find::byKey(key(FreePeriodStatusCard::kSharedKey)));
  _en.tester().tap(find::byKey(key(FreePeriodStatusCard::kPersonalKey)));
  // Comparing names in order shows that the two buttons are not swapped and that one tap runs one
  // action once.
  EXPECT_EQ(ran, (std::vector<std::string>{"shared", "personal"}));

  // An unlocked period replaces the countdown text and drops both the referral hint and the
  // offers.
  showFresh(_en, column({FreePeriodStatusCard::create({.limits = *limits(R"(, "free_unlocked_by_paid": true)")})}));
  _en.tester().pump();
  EXPECT_TRUE(find::text(t.tr("free_period_unlocked_text")).exists());
  EXPECT_FALSE(find::text(t.tr("free_referral_bonus_hint")).exists());
  EXPECT_FALSE(find::byKey(key(FreePeriodStatusCard::kSharedKey)).exists()) << "no offers once unlocked";
  _en.expectCleanAssets();
}

// Which buttons appear depends on the error's reason, so the test goes through the reasons and
// checks the full set of buttons for each.
TEST_F(FreeCardsTest, ProblemCardButtonsRunTheirActions) {
  std::vector<std::string> ran;
  auto run = [&ran](std::string what) { return [&ran, what] { ran.push_back(what); }; };
  // Passes all six actions every time. A missing button can then be explained by the reason alone
  // and not by an action that was left out.
  auto card = [&](std::optional<FreeVpnError> error) {
    return FreeProblemCard::create({.message = "Something failed",
                                    .error = std::move(error),
                                    .onTakeover = run("takeover"),
                                    .onEnableNotifications = run("notifications"),
                                    .onShared = run("shared"),
                                    .onCompare = run("compare"),
                                    .onSignIn = run("sign-in"),
                                    .onRetry = run("retry")});
  };
  // `keys` lists the buttons wanted for a reason, and is also the order in which they are tapped.
  struct Case {
    const char* reason;
    std::vector<std::string> keys;
  } cases[] = {
      {"free_session_other_device", {"free-takeover", "free-problem-compare"}},
      {"free_notifications_required", {"free-enable-notifications", "free-problem-shared", "free-problem-compare"}},
      {"free_network", {"free-problem-retry"}},
      {"free_sign_in_required", {"free-sign-in"}},
  };
  // All six buttons the card can show. Looping over this list, and not over `c.keys`, also catches
  // a button that appears for the wrong reason.
  const std::vector<std::string> all{"free-enable-notifications", "free-takeover", "free-sign-in",
                                     "free-problem-shared",       "free-problem-compare", "free-problem-retry"};
  for (const Case& c : cases) {
    showFresh(_en, column({card(FreeVpnError{.reason = c.reason})}));
    _en.tester().pump();
    for (const std::string& k : all) {
      const bool wanted = std::find(c.keys.begin(), c.keys.end(), k) != c.keys.end();
      EXPECT_EQ(find::byKey(key(k)).exists(), wanted) << c.reason << " " << k;
    }
    // Drops the entries of the previous reason, since `ran` lives across the whole loop.
    ran.clear();
    for (const std::string& k : c.keys) _en.tester().tap(find::byKey(key(k)));
    // One entry per tapped button: `free_notifications_required` has three buttons, so three
    // actions must have run.
    EXPECT_EQ(ran.size(), c.keys.size()) << c.reason;
  }
  // Without an error the message stands alone. Even the retry button is absent, although its
  // action was passed.
  showFresh(_en, column({card(std::nullopt)}));
  _en.tester().pump();
  EXPECT_TRUE(find::text("Something failed").exists());
  for (const std::string& k : all) EXPECT_FALSE(find::byKey(key(k)).exists()) << "no error, no " << k;
  _en.expectCleanAssets();
}

// Portuguese stands for the languages without a wording of their own: it gets the English label,
// not an empty one or a Russian one.
TEST(FreeProblemCardLanguageTest, TheNotificationsButtonSpeaksRussianChineseOrEnglish) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* language;
    const char* label;
  } cases[] = {{"zh", "开启 Push 与邮件通知以启用 FREE"}, {"pt", "Enable Push & Email for FREE"},
               {"ru", "Включить Push и Email для FREE"}};
  for (const Case& c : cases) {
    // The language is fixed when a screen is built, so each case needs its own. As nothing has
    // been shown on it yet, `show` is enough here and `showFresh` is not needed.
    AppScreen screen(ScreenLook{c.language, 1});
    screen.show(column({FreeProblemCard::create({.message = "x",
                                                 .error = FreeVpnError{.reason = "free_notifications_required"},
                                                 .onEnableNotifications = [] {}})}));
    screen.tester().pump();
    EXPECT_TRUE(find::text(c.label).exists()) << c.language;
  }
}

// Goes through both forms of the panel: a pause, with and without an action on its button, then an
// expired period, with the backend's data and without it.
TEST_F(FreeCardsTest, UnavailablePanel) {
  int seen = 0;
  // `onShared` is passed although a paused tier has no use for it, so the check on the shared
  // button shows that the reason hides it and not a missing action.
  showFresh(_en, column({FreeUnavailablePanel::create({.capabilities = caps(R"({"blocked_reason": "free_paused"})"),
                                                 .onSeePaid = [&seen] { ++seen; },
                                                 .onShared = [] {}})}));
  _en.tester().pump();
  const auto& t = en();
  EXPECT_TRUE(find::text(t.tr("free_error_free_paused")).exists());
  EXPECT_TRUE(find::text(t.tr("free_unavailable_hint")).exists());
  EXPECT_FALSE(find::byKey(key(FreeUnavailablePanel::kExpiredSharedKey)).exists()) << "the see-paid button alone";
  _en.tester().tap(find::byKey(key(FreeUnavailablePanel::kSeePaidKey)));
  EXPECT_EQ(seen, 1);

  // No action is set, yet the button is still there to tap. Calling an empty `std::function` would
  // throw `std::bad_function_call`, so the tap also shows that the panel copes with a missing
  // action.
  showFresh(_en, column({FreeUnavailablePanel::create({.capabilities = caps(R"({"blocked_reason": "free_paused"})")})}));
  _en.tester().pump();
  _en.tester().tap(find::byKey(key(FreeUnavailablePanel::kSeePaidKey)));
  EXPECT_EQ(seen, 1) << "a button without its action does nothing";

  // Carries all that the expired form can take from the backend: a 14-day period for the title, a
  // text filed under the reason and then the language, and an upsell. The panel below gets no
  // `upsell` prop, so the $29 on its button can come from these capabilities alone.
  const FreeVpnCapabilities expired = caps(R"({"blocked_reason": "free_period_expired", "limits": {"max_clients": 1,
      "rate_mbps": 10, "period_days": 14}, "messages": {"free_period_expired": {"en": "Your fortnight is over."}},
      "upsell": {"shared_year": "$29"}})");
  showFresh(_en, column({FreeUnavailablePanel::create({.capabilities = expired, .routeLabel = "Finland · Helsinki"})}));
  _en.tester().pump();
  EXPECT_TRUE(find::text("Your fortnight is over.").exists());
  EXPECT_TRUE(find::text(t.tr("free_period_expired_title", {{"days", "14"}})).exists());
  EXPECT_TRUE(find::text(t.tr("free_period_route_saved", {{"route", "Finland · Helsinki"}})).exists());
  EXPECT_TRUE(find::text(t.tr("free_period_cta_shared_year", {{"price", "$29"}})).exists()) << "the capabilities' upsell";

  // The same reason with nothing else: the title falls back to 30 days and the text to the
  // translated hint.
  showFresh(_en, column({FreeUnavailablePanel::create({.capabilities = caps(R"({"blocked_reason": "free_period_expired"})")})}));
  _en.tester().pump();
  EXPECT_TRUE(find::text(t.tr("free_period_expired_hint")).exists());
  EXPECT_TRUE(find::text(t.tr("free_period_expired_title", {{"days", "30"}})).exists());
  _en.expectCleanAssets();
}

TEST_F(FreeCardsTest, UpsellCardLayouts) {
  // Reports the visible buttons in the fixed order of this list, not in the order they are drawn,
  // so the comparisons below check presence and not position.
  auto keysShown = [&] {
    std::vector<std::string> shown;
    for (const char* k : {FreeUpsellCard::kTrialKey, FreeUpsellCard::kSharedKey, FreeUpsellCard::kPersonalKey,
                          FreeUpsellCard::kCompareKey}) {
      if (find::byKey(key(k)).exists()) shown.push_back(k);
    }
    return shown;
  };
  auto any = [] {};
  // Just two actions are given, and just their two buttons appear: here a button follows from its
  // action being set.
  showFresh(_en, column({FreeUpsellCard::create({.onShared = any, .onPersonal = any})}));
  _en.tester().pump();
  EXPECT_EQ(keysShown(), (std::vector<std::string>{"free-upsell-shared", "free-upsell-personal"}));
  const double halves = _en.tester().getSize(find::byKey(key(FreeUpsellCard::kSharedKey))).width;
  // Half a pixel of tolerance leaves room for rounding when the width is split in two.
  EXPECT_NEAR(halves, _en.tester().getSize(find::byKey(key(FreeUpsellCard::kPersonalKey))).width, 0.5)
      << "two equal halves";

  showFresh(_en, column({FreeUpsellCard::create({.onCompare = any, .onShared = any, .onPersonal = any})}));
  _en.tester().pump();
  EXPECT_EQ(keysShown(), (std::vector<std::string>{"free-upsell-shared", "free-upsell-personal", "free-upsell-compare"}));

  // A trial action without a shared one: the trial button joins the personal one, and the shared
  // price in the upsell does not bring back a shared button.
  showFresh(_en, column({FreeUpsellCard::create({.upsell = upsell(R"({"shared_month": "$3"})"), .onPersonal = any,
                                           .onTrial = any})}));
  _en.tester().pump();
  EXPECT_EQ(keysShown(), (std::vector<std::string>{"free-upsell-trial", "free-upsell-personal"}));
  const auto& t = en();
  // The points are joined in a fixed order: trial, speed, shared price, yearly code. The call
  // after this one has no upsell and no trial, so the price and the trial drop out together with
  // their separators, while the speed and the code remain.
  EXPECT_EQ(freeUpsellSellingPoints(t, upsell(R"({"shared_month": "$3"})"), 400, true),
            t.tr("free_upsell_trial_short") + " • " + t.tr("free_upsell_speed_short", {{"speed", "400"}}) + " • " +
                t.tr("free_upsell_shared_short", {{"price", "$3"}}) + " • −25% YEAR25");
  EXPECT_EQ(freeUpsellSellingPoints(t, std::nullopt, 250, false),
            t.tr("free_upsell_speed_short", {{"speed", "250"}}) + " • −25% YEAR25");
  _en.expectCleanAssets();
}

// Compares the complete line, because what is under test is how its optional parts are joined and
// which offer wins the place in the brackets.
TEST_F(FreeCardsTest, HomeStripLine) {
  const auto& t = en();
  struct Case {
    const char* name;
    FreeHomeUpgradeStripProps props;
    std::string line;
  };
  // The brackets hold one offer: a trial hides both price and code; a price comes with the code
  // after it; a code alone is written code first, "SPRING30 −30%". With no offer the brackets go
  // too. The days appear when the limits count them and the period is not unlocked. Missing limits
  // still give a cap of 10 Mbps here, not the 0 of the fact chips, and a missing `discountPct`
  // gives 20.
  const Case cases[] = {
      {"a trial beats prices and promo codes",
       {.limits = limits(R"(, "free_days_left": 21)"), .upsell = upsell(R"({"shared_month": "$3"})"), .trialAvailable = true,
        .promoCode = "START20"},
       "21 of 30d FREE left · FREE cap: 10 Mbps · Unlock up to 400 Mbps (" + t.tr("free_upsell_trial_short") + ") →"},
      {"the shared price with the promo", {.upsell = upsell(R"({"shared_month": "$3"})"), .promoCode = "START20"},
       "FREE cap: 10 Mbps · Unlock up to 400 Mbps (" + t.tr("free_upsell_shared_short", {{"price", "$3"}}) +
           " · −20% (START20)) →"},
      {"only a promo code", {.promoCode = "SPRING30", .discountPct = 30},
       "FREE cap: 10 Mbps · Unlock up to 400 Mbps (SPRING30 −30%) →"},
      {"unlocked: no days", {.limits = limits(R"(, "free_days_left": 3, "free_unlocked_by_paid": true)")},
       "FREE cap: 10 Mbps · Unlock up to 400 Mbps →"},
  };
  for (const Case& c : cases) EXPECT_EQ(freeHomeUpgradeStripLine(t, c.props), c.line) << c.name;
  // A second screen is needed for its Russian texts alone; no widget is shown on it. The units and
  // the short form for days must be translated along with the words.
  AppScreen ru(ScreenLook{"ru", 1});
  EXPECT_EQ(freeHomeUpgradeStripLine(*ru.texts(), {.limits = limits(R"(, "free_days_left": 5)")}),
            "Осталось 5 из 30 дн. FREE · Лимит FREE: 10 Мбит/с · Включить до 400 Мбит/с →");
}

// The third argument is the time left of a 24-hour offer, not the time gone by. More than 23 hours
// left therefore means that the first hour is still running.
TEST_F(FreeCardsTest, FirstHourTexts) {
  using std::chrono::hours, std::chrono::minutes, std::chrono::milliseconds;
  const auto& t = en();
  // Left empty on purpose: the code START20, the 20% discount and the 10 Mbps in the texts below
  // are all defaults of the props.
  const FreeFirstHourOfferCardProps defaults{};
  const auto firstHour = freeFirstHourTexts(t, defaults, hours(23) + minutes(1));
  ASSERT_TRUE(firstHour);
  EXPECT_TRUE(firstHour->firstHour);
  EXPECT_EQ(firstHour->badge, "FIRST HOUR ON FREE · −20% (START20) · 23:01:00");
  EXPECT_EQ(firstHour->personal, "PERSONAL −20% (START20)");
  EXPECT_EQ(firstHour->body, "FREE is capped at 10 Mbps. For the first 24 hours after activating FREE, get −20% off "
                             "PERSONAL (up to 400 Mbps, dedicated IP, up to 5 devices) or choose SHARED.");
  // 22:59 left means 61 minutes have passed, so the wording moves on to the 24-hour offer. The
  // code, discount and shared price are set here, to show that they replace the defaults in the
  // badge, title and body.
  const auto later = freeFirstHourTexts(t, {.promoCode = "SPRING30", .discountPct = 30, .upsell = upsell(R"({"shared_month": "$3"})")},
                                        hours(22) + minutes(59));
  ASSERT_TRUE(later);
  EXPECT_FALSE(later->firstHour);
  EXPECT_EQ(later->badge, "24H FREE OFFER · −30% (SPRING30) · 22:59:00");
  EXPECT_EQ(later->title, "Get −30% on your own PERSONAL server with code SPRING30");
  EXPECT_NE(later->body.find("or choose SHARED for $3/mo."), std::string::npos);
  // Less than one whole second left already counts as ended, so the badge does not show 00:00:00.
  EXPECT_FALSE(freeFirstHourTexts(t, defaults, milliseconds(500)));
  EXPECT_FALSE(freeFirstHourTexts(t, defaults, -hours(1)));
  AppScreen zh(ScreenLook{"zh", 1});
  EXPECT_EQ(freeFirstHourTexts(*zh.texts(), defaults, hours(2))->badge, "FREE 限时特惠 · -20% (START20) · 02:00:00");
  // The countdown is held between 0 and 24 hours: 30 hours is shown as 24:00:00, and a deadline
  // one hour past as 00:00:00.
  EXPECT_EQ(freeOfferCountdown(hours(30)), "24:00:00");
  EXPECT_EQ(freeOfferCountdown(-hours(1)), "00:00:00");
  EXPECT_EQ(std::string(kFreeDefaultPromoCode).size(), 7u);
}

TEST_F(FreeCardsTest, FirstHourCardCountsDownEverySecondAndStopsWithTheCard) {
  auto& tester = _en.tester();
  // `pump` moves virtual time, so deadlines have to be counted from the executor's clock; one
  // taken from the system clock would not move with the pumps.
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  // Half a second to spare: each pump also waits for its frame.
  showFresh(_en, column({FreeFirstHourOfferCard::create(
                     {.deadline = now + std::chrono::hours(23) + std::chrono::milliseconds(61500)})}));
  // The deadline is 23 h and 61.5 s away, and whole seconds are shown: 23:01:01 now, 23:01:00
  // after one second (60.5 left) and 23:00:58 after two more (58.5 left). The further 120 seconds
  // leave less than 23 hours, which ends the first-hour wording.
  tester.pump();
  EXPECT_TRUE(find::text("23:01:01", true).exists());
  tester.pump(std::chrono::seconds(1));
  EXPECT_TRUE(find::text("23:01:00", true).exists()) << "the next second redraws it";
  tester.pump(std::chrono::seconds(2));
  EXPECT_TRUE(find::text("FIRST HOUR ON FREE · −20% (START20) · 23:00:58").exists());
  tester.pump(std::chrono::seconds(120));
  EXPECT_TRUE(find::text("24H FREE OFFER", true).exists()) << "past the first hour the wording changes";
  // Counted while the card is still up. The check asks for fewer timers afterwards and not for
  // none, so timers that belong to something else do not disturb it.
  const std::size_t withCard = tester.executor().pendingTimers();
  showFresh(_en, ui::SizedBox::create({}));
  tester.pump();
  EXPECT_LT(tester.executor().pendingTimers(), withCard) << "the card's timer ends with it";

  // Reads the clock again: the pumps above moved it by more than two minutes, so two seconds after
  // the old `now` would already be past.
  showFresh(_en, column({FreeFirstHourOfferCard::create({.deadline = toolkit::async::Executor::current()->clock().wallNow() +
                                                               std::chrono::seconds(2)})}));
  tester.pump();
  EXPECT_TRUE(find::byKey(key(FreeFirstHourOfferCard::kKey)).exists());
  // Reaches the deadline while the card is on screen, so the card has to remove its own content;
  // nobody rebuilds it from outside.
  tester.pump(std::chrono::seconds(2));
  EXPECT_FALSE(find::byKey(key(FreeFirstHourOfferCard::kKey)).exists()) << "an ended offer shows nothing";
}

// Tests the table's data first, as plain rows of a label and three cells (free, shared, personal),
// and then where the widget puts label and cells at two widths.
TEST_F(FreeCardsTest, PlanComparisonRowsAndLayout) {
  const auto& t = en();
  const std::vector<FreeTariffRow> noPrices = freeTariffRows(t, limits(R"(, "period_days": 14)"), std::nullopt, std::nullopt);
  ASSERT_EQ(noPrices.size(), 6u);
  EXPECT_EQ(noPrices[0], (FreeTariffRow{t.tr("free_compare_speed"),
                                        {t.tr("free_chip_speed", {{"rate", "10"}}),
                                         t.tr("free_compare_shared_speed", {{"rate", "10"}}),
                                         t.tr("free_compare_personal_speed")}}));
  EXPECT_EQ(noPrices[1].cells[0], t.tr("free_compare_free_clients", {{"clients", "2"}}));
  EXPECT_EQ(noPrices[3].cells, (std::array<std::string, 3>{"DRAXO", "DRAXO", t.tr("free_compare_protocols_any")}));
  EXPECT_EQ(noPrices[4].cells[0], t.tr("free_compare_period_free", {{"days", "14"}}));
  // The last row holds the prices. With none known, both paid plans say that they are paid,
  // without a number; the next check gives the shared price and expects it in the middle cell.
  EXPECT_EQ(noPrices[5].cells,
            (std::array<std::string, 3>{t.tr("free_no_payment"), t.tr("free_compare_paid"), t.tr("free_compare_paid")}));
  EXPECT_EQ(freeTariffRows(t, std::nullopt, "$3.99", std::nullopt)[5].cells[1],
            t.tr("free_compare_price_month", {{"price", "$3.99"}}));

  // Wider than both widths tried below, so the box around the table sets its width and not the
  // edge of the screen.
  AppScreen wide(ScreenLook{"en", 1}, {1280, 900});
  // Returns how far the top of a cell lies below the top of its row's label: about 0 when they
  // share a line, and clearly more when the label has a line to itself.
  auto shownAt = [&](double width) {
    showFresh(wide, ui::Align::create({.alignment = ui::Alignment::topLeft,
                                      .child = ui::SizedBox::create(
                                          {.width = width, .child = FreeTariffComparison::create({.limits = limits()})})}));
    wide.tester().pump();
    const ui::Rect label = wide.tester().getRect(find::text(t.tr("free_compare_protocols")));
    // Measured on the personal plan's cell because its text occurs once in the table; the other
    // two cells of this row both read DRAXO.
    const ui::Rect cell = wide.tester().getRect(find::text(t.tr("free_compare_protocols_any")));
    return cell.top - label.top;
  };
  EXPECT_NEAR(shownAt(560), 0, 1) << "wide: the label beside its cells";
  EXPECT_GT(shownAt(360), 10) << "narrow: the label above its cells";
  EXPECT_EQ(find::byKey(key(FreeTariffComparison::kKey)).count(), 1u);
  wide.expectCleanAssets();
}

TEST(FreeCardsScreens, TheCardsInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    // Skips the looks with other pixel ratios, so a language is not pictured again at another
    // density.
    if (look.devicePixelRatio != 1) continue;
    // Adds the look's name to the failures in this pass of the loop, which would otherwise read
    // the same for either language.
    SCOPED_TRACE(look.name());
    AppScreen screen(look);
    auto any = [] {};
    // Read after `screen` has been built, as the tests above do, so that the deadline below is
    // counted on the clock that drives this screen.
    const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
    const std::optional<FreeUpsell> offer = upsell(R"({"shared_month": "$3.99", "shared_year": "$29.99"})");
    // 5 days left puts the period card in its expiring form, and the referral fields add the bonus
    // line to the picture.
    const FreeVpnLimits counting = *limits(R"(, "free_days_left": 5, "free_referral_bonus_days": 7, "free_referrals_count": 1)");
    // One picture: its name, the cards stacked in it, and the keys that must be found before it is
    // taken. The array is built anew for each look, because showing a shot uses up its cards.
    struct Shot {
      const char* name;
      ui::WidgetList cards;
      std::vector<const char*> keys;
    } shots[] = {
        {"free_tier_status_cards",
         {FreeFactsBlock::create({.limits = limits(), .showChips = true}),
          FreePeriodStatusCard::create({.limits = counting, .onShared = any, .onPersonal = any,
                                        .routeLabel = "Germany · Frankfurt", .upsell = offer}),
          FreeProblemCard::create({.message = screen.texts()->tr("free_error_free_no_seats"),
                                   .error = FreeVpnError{.reason = "free_no_seats"},
                                   .onShared = any, .onCompare = any, .onRetry = any})},
         {FreeFactsBlock::kKey, FreePeriodStatusCard::kKey, FreeProblemCard::kKey}},
        {"free_tier_unavailable_panels",
         {FreeUnavailablePanel::create({.capabilities = caps(R"({"blocked_reason": "free_period_expired"})"),
                                        .upsell = offer, .onSeePaid = any, .onShared = any,
                                        .routeLabel = "Germany · Frankfurt"}),
          FreeUnavailablePanel::create({.capabilities = caps(R"({"blocked_reason": "free_paused"})"), .onSeePaid = any})},
         {FreeUnavailablePanel::kSeePaidKey}},
        {"free_tier_offer_cards",
         {FreeFirstHourOfferCard::create({.deadline = now + std::chrono::hours(23) + std::chrono::minutes(30),
                                          .onPersonal = any, .onShared = any, .upsell = offer}),
          FreeUpsellCard::create({.upsell = offer, .onCompare = any, .onShared = any, .onPersonal = any, .onTrial = any}),
          FreeHomeUpgradeStrip::create({.onTap = any, .limits = counting, .upsell = offer, .promoCode = "START20"})},
         {FreeFirstHourOfferCard::kKey, FreeUpsellCard::kKey, FreeHomeUpgradeStrip::kKey}},
        {"free_tier_plan_comparison",
         {FreeTariffComparison::create({.limits = limits(), .sharedPrice = "$3.99", .personalPrice = "$7.99"})},
         {FreeTariffComparison::kKey}},
        {"free_tier_usage_card",
         {FreeUsageUpsellCard::create({.onPersonal = any, .onShared = any, .upsell = offer})},
         {FreeUsageUpsellCard::kKey}},
    };
    for (Shot& shot : shots) {
      // Moves the cards out, which is why the loop takes `shot` by non-const reference. After this
      // line `shot.name` and `shot.keys` are still good, but `shot.cards` is not.
      showFresh(screen, column(std::move(shot.cards)));
      screen.tester().pump();
      // Images may arrive after the first frame; a picture taken earlier could lack them and
      // differ from run to run.
      screen.waitForImages();
      // Names the missing card and the picture it belongs to, which says more than a screenshot
      // with a gap in it.
      for (const char* k : shot.keys) EXPECT_TRUE(find::byKey(key(k)).exists()) << shot.name << " " << k;
      screen.screenshot(shot.name);
    }
    screen.expectCleanAssets();
    // Takes the last cards down and lets the work they started run out while `screen` still
    // exists; it is destroyed at the end of this pass.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
