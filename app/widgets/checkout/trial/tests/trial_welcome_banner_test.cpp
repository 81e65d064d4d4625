// The trial welcome banner in its two forms: the trial (terms, cancel note, buy-once choice)
// and the crypto-only pay-once offer for a checkout country that pays with crypto only; its
// callbacks by their keys, the shown report once after the first frame, and screenshots of
// both forms in every look (test_output/screens/trial_welcome_banner_<look>.png,
// trial_welcome_banner_crypto_<look>.png).

#include "app/widgets/checkout/trial/trial_welcome_banner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/checkout/trial/trial_texts.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/page_parts/crypto_how_to.h"
#include "app/widgets/checkout/page_parts/crypto_only_note.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Finds the banner's parts by the value of their key, independent of language and label.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The offer is the same for each country, so the country alone decides which form the banner
// takes. The date is fixed, which keeps the expected texts and the screenshots stable.
TrialOffer offerFor(const std::string& country) {
  return TrialOffer::of({.days = 7, .firstCharge = "2027-01-08", .price = "9.99", .currency = "USD", .months = 1},
                        country);
}

// Logs each callback by name in one list, so a test can check the order and the number of calls
// together.
struct Calls {
  std::vector<std::string> made;
  // The callbacks hold `this`, so the Calls object must stay in place and outlive the use of the
  // banner built from these props.
  TrialWelcomeBannerProps props(TrialOffer offer) {
    return {.offer = std::move(offer),
            .onPrimary = [this] { made.push_back("primary"); },
            .onBuyOnce = [this] { made.push_back("buy once"); },
            .onLater = [this] { made.push_back("later"); },
            .onClose = [this] { made.push_back("close"); },
            .onShown = [this] { made.push_back("shown"); }};
  }
};

TEST(TrialWelcomeBannerTest, TrialFormAndItsChoices) {
  AppScreen screen({"en", 1}, {400, 1000});
  const toolkit::l10n::Localizations& texts = *screen.texts();
  Calls calls;
  const TrialOffer offer = offerFor("DE");
  screen.show(TrialWelcomeBanner::create(calls.props(offer)));
  screen.tester().pumpAndSettle();
  // The list is compared after settling and again after one more frame: a banner that reports
  // itself on each build would add a second "shown" and fail the next check.
  EXPECT_EQ(calls.made, std::vector<std::string>{"shown"});
  screen.tester().pump();
  EXPECT_EQ(calls.made, std::vector<std::string>{"shown"}) << "shown once";

  EXPECT_TRUE(ui::find::text(TrialWelcomeBanner::kProductWord).exists());
  EXPECT_TRUE(ui::find::text(texts.tr("trial_welcome_badge")).exists());
  EXPECT_TRUE(ui::find::text(texts.tr("trial_welcome_title")).exists());
  EXPECT_TRUE(ui::find::byKey(key(TrialTerms::kKey)).exists());
  EXPECT_TRUE(ui::find::text(texts.tr("trial_terms_cancel_gateway")).exists());
  EXPECT_TRUE(ui::find::text(trialTermsThenText(texts, offer)).exists());
  // Spelled out in full, unlike the check before it, which compares with the output of the same
  // text function. With months = 1 the period reads "per month", and price, currency and date come
  // straight from offerFor().
  EXPECT_TRUE(ui::find::text("From 2027-01-08: 9.99 USD per month").exists()) << "the terms name price, period and date";
  EXPECT_TRUE(ui::find::text(texts.tr("store_try_free")).exists());
  EXPECT_TRUE(ui::find::text(trialCancelText(texts, offer)).exists());
  EXPECT_TRUE(ui::find::text(texts.tr("trial_welcome_onetime_hint")).exists());
  // The crypto note belongs to the other form, so its absence shows that the two forms are not
  // mixed.
  EXPECT_FALSE(ui::find::byKey(key(CryptoOnlyNote::kKey)).exists());

  // The callbacks only write to the log and do not remove the banner, so all four buttons, the
  // closing one included, can be tapped in a row on the same banner.
  for (const char* name : {TrialWelcomeBanner::kPrimaryKey, TrialWelcomeBanner::kBuyOnceKey, TrialWelcomeBanner::kLaterKey,
                           TrialWelcomeBanner::kCloseKey}) {
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }
  EXPECT_EQ(calls.made, (std::vector<std::string>{"shown", "primary", "buy once", "later", "close"}));
}

TEST(TrialWelcomeBannerTest, CryptoOnlyCountryGetsThePayOnceOffer) {
  AppScreen screen({"en", 1}, {400, 1000});
  const toolkit::l10n::Localizations& texts = *screen.texts();
  Calls calls;
  // The country is given in lower case with spaces around it. It must still count as "IR"; if it
  // were compared as it stands, the trial form would appear and the checks below would fail.
  screen.show(TrialWelcomeBanner::create(calls.props(offerFor(" ir "))));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ui::find::text(texts.tr("crypto_only_badge")).exists());
  EXPECT_TRUE(ui::find::text(texts.tr("crypto_only_welcome_title")).exists());
  EXPECT_TRUE(ui::find::byKey(key(CryptoOnlyNote::kKey)).exists()) << "the crypto note instead of the trial terms";
  EXPECT_FALSE(ui::find::byKey(key(TrialTerms::kKey)).exists());
  EXPECT_TRUE(ui::find::byKey(key(CryptoHowTo::kKey)).exists()) << "how to pay instead of the cancel note";
  // The cancel text is made from an offer with the plain code "IR" and looked up by its wording,
  // because that line is checked by text and not by key.
  EXPECT_FALSE(ui::find::text(trialCancelText(texts, offerFor("IR"))).exists());
  EXPECT_FALSE(ui::find::byKey(key(TrialWelcomeBanner::kBuyOnceKey)).exists()) << "no buy-once choice";
  EXPECT_FALSE(ui::find::text(texts.tr("trial_welcome_onetime_hint")).exists());
  // The note can carry a pay-once button of its own. Inside the banner it must not, so that the
  // primary button remains the one way to pay.
  EXPECT_FALSE(ui::find::byKey(key(CryptoOnlyNote::kPayOnceKey)).exists()) << "the primary button pays once";
  screen.tester().tap(ui::find::byKey(key(TrialWelcomeBanner::kPrimaryKey)));
  screen.tester().tap(ui::find::byKey(key(TrialWelcomeBanner::kLaterKey)));
  screen.tester().pumpAndSettle();
  // The whole list is compared, so a "buy once" call, or a second "shown" caused by the taps,
  // would fail here.
  EXPECT_EQ(calls.made, (std::vector<std::string>{"shown", "primary", "later"}));
}

TEST(TrialWelcomeBannerTest, ExtraActionSitsUnderThePrimaryButton) {
  AppScreen screen({"en", 1}, {400, 1000});
  Calls calls;
  TrialWelcomeBannerProps props = calls.props(offerFor("DE"));
  // The caller supplies this widget ready made, with its own key. Finding that key afterwards
  // shows that the banner builds the widget into its tree.
  props.extraAction = ui::Text::create({.key = key("test-drive-action"), .data = "Keep the test drive"});
  screen.show(TrialWelcomeBanner::create(std::move(props)));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ui::find::byKey(key("test-drive-action")).exists());
}

TEST(TrialWelcomeBannerScreensTest, BothFormsInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Pairs a country with the screenshot name of the form it leads to: "DE" gives the trial, "IR"
    // the crypto offer.
    for (const auto& [country, name] : {std::pair<const char*, const char*>{"DE", "trial_welcome_banner"},
                                        std::pair<const char*, const char*>{"IR", "trial_welcome_banner_crypto"}}) {
      AppScreen screen(look, {420, 1180});
      Calls calls;
      screen.show(TrialWelcomeBanner::create(calls.props(offerFor(country))));
      screen.tester().pumpAndSettle();
      screen.waitForImages();
      screen.screenshot(name);
      screen.expectCleanAssets();
      // Puts an empty box in place of the banner while `calls` still exists. `calls` is declared
      // after `screen` and so is destroyed first, and the banner's callbacks point into it.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
    }
  }
}

}  // namespace
}  // namespace korvel::app
