// The trial activated page with and without the gateway offer that was bought: its texts,
// the note that names the first charge date, where "store_manage_subscription" leads (the web
// account page of active services in the app's language, or the store's subscription page),
// the start button closing the page, and screenshots in every look
// (test_output/screens/trial_activated_page_<look>.png, trial_activated_page_store_<look>.png).

#include "app/pages/trial_activated/trial_activated_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/localization/website_locale_prefix.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/trial/trial_texts.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Finders match by value, so a key made afresh from the page's string constant finds the widget
// that carries an equal key.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The system browser: records what it was asked to open.
class RecordingLauncher final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  // The future handed back is already complete, so a URL is recorded during the call itself and
  // tests need not wait for the launcher.
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(true);
  }
  // Kept in call order, with repeats, so a tap that opened two pages would show up as two entries.
  std::vector<std::string> opened;
};

// One month at 9.99, first charged on 2027-01-08. The renewal test below expects exactly this
// offer to read "Then 9.99 USD per month".
const TrialOffer kOffer = TrialOffer::of({.firstCharge = "2027-01-08", .price = "9.99", .months = 1}, "DE");

// The API hooks and the link context are reached through static calls and outlive a single test,
// so the fixture resets them on both sides of each one.
class TrialActivatedPageTest : public ::testing::Test {
 protected:
  TrialActivatedPageTest() {
    MyAPI::reset();
    KorvelOutboundLinks::setContext({.launcher = &launcher});
  }
  // The context holds a raw pointer to the launcher member. It is cleared here because members are
  // destroyed only after this body has run.
  ~TrialActivatedPageTest() override {
    KorvelOutboundLinks::setContext({});
    MyAPI::reset();
  }
  RecordingLauncher launcher;
};

TEST_F(TrialActivatedPageTest, WithTheOfferTheNoteNamesTheDateAndManageOpensTheAccountPage) {
  // The app language is set to German while the screen below is shown in English. The texts are
  // therefore compared in English, and the "/de/" in the opened URL can only come from this hook.
  MyAPI::hooks().languageCode = [] { return std::string("de"); };
  AppScreen screen({"en", 1});
  // The web origin is chosen on the tester's loop; its probes answer nothing.
  toolkit::async::VirtualExecutor* loop = &screen.tester().executor();
  SiteEndpoint::setContext({.executor = loop, .makeProbeTransport = [loop](toolkit::async::Executor&) {
                              return std::shared_ptr<toolkit::http::HttpClientAdapter>(toolkit::http::FakeHttpAdapter::create(*loop));
                            }});
  const toolkit::l10n::Localizations& texts = *screen.texts();
  screen.show(TrialActivatedPage::create({.offer = kOffer}));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ui::find::text(texts.tr("trial_welcome_success")).exists());
  EXPECT_TRUE(ui::find::text(texts.tr("trial_welcome_success_body")).exists());
  EXPECT_TRUE(ui::find::text(texts.tr("trial_welcome_cancel_gateway", {{"date", "2027-01-08"}})).exists());
  // Checks the literal date apart from the translation, which would catch a text that lost its
  // date placeholder.
  EXPECT_TRUE(ui::find::text("2027-01-08", /*substring=*/true).exists());

  screen.tester().tap(ui::find::byKey(key(TrialActivatedPage::kManageKey)));
  // The account link waits for the web origin to be chosen, and the probes stay silent. Virtual
  // time is moved on until the launcher is called, for at most one virtual minute.
  screen.tester().executor().advanceUntil([&] { return !launcher.opened.empty(); }, std::chrono::minutes(1));
  // The site context points at this screen's loop, so it is cleared while the screen still lives.
  // It also comes before the ASSERT, which leaves the test at once on failure.
  SiteEndpoint::setContext({});
  // Must be an ASSERT, since the next lines read the first entry.
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_TRUE(launcher.opened[0].starts_with("https://")) << launcher.opened[0];
  EXPECT_TRUE(launcher.opened[0].ends_with("/de/account-page/active-services")) << launcher.opened[0];
}

TEST_F(TrialActivatedPageTest, WithoutAnOfferTheStoreManagesTheTrial) {
  AppScreen screen({"en", 1});
  const toolkit::l10n::Localizations& texts = *screen.texts();
  screen.show(TrialActivatedPage::create({}));
  screen.tester().pumpAndSettle();
  // Together with the next check this pins that the store note reads the same with an empty date
  // and with no date argument.
  EXPECT_TRUE(ui::find::text(texts.tr("trial_welcome_cancel_apple", {{"date", ""}})).exists());
  EXPECT_EQ(trialCancelText(texts, std::nullopt), texts.tr("trial_welcome_cancel_apple"));
  screen.tester().tap(ui::find::byKey(key(TrialActivatedPage::kManageKey)));
  screen.tester().pumpAndSettle();
  // Comparing the whole list checks both the exact URL and that one tap opened it once.
  EXPECT_EQ(launcher.opened, std::vector<std::string>{kAppleSubscriptionsUrl});
}

TEST_F(TrialActivatedPageTest, StartClosesThePage) {
  AppScreen screen({"en", 1});
  screen.show(ui::Builder::create({.builder = [](ui::BuildContext& context) {
    // The press handler runs after the builder has returned, so it keeps a pointer to the context.
    // The home widget stays mounted beneath the pushed page, which keeps that pointer good.
    ui::BuildContext* home = &context;
    return ui::Center::create({.child = ui::TextButton::create(
                                   {.key = key("open"),
                                    .onPressed =
                                        [home] {
                                          ui::Navigator::of(*home).push(ui::PageRoute::make(
                                              {.builder = [](ui::BuildContext&) { return TrialActivatedPage::create({.offer = kOffer}); }}))
                                              .ignore();
                                        },
                                    .child = ui::Text::create({.data = "open"})})});
  }}));
  screen.tester().pumpAndSettle();
  screen.tester().tap(ui::find::byKey(key("open")));
  screen.tester().pumpAndSettle();
  // Proves the page was really shown; without it the later check that the button is gone could
  // pass on a page that never opened.
  ASSERT_TRUE(ui::find::byKey(key(TrialActivatedPage::kStartKey)).exists());
  screen.tester().tap(ui::find::byKey(key(TrialActivatedPage::kStartKey)));
  screen.tester().pumpAndSettle();
  EXPECT_FALSE(ui::find::byKey(key(TrialActivatedPage::kStartKey)).exists());
  EXPECT_TRUE(ui::find::byKey(key("open")).exists());
}

TEST(TrialTextsTest, PeriodLabelsAndRenewal) {
  AppScreen screen({"en", 1});
  const toolkit::l10n::Localizations& texts = *screen.texts();
  EXPECT_EQ(trialPeriodLabel(texts, "P1M"), texts.tr("store_period_month"));
  EXPECT_EQ(trialPeriodLabel(texts, "P3M"), texts.tr("store_period_3_months"));
  EXPECT_EQ(trialPeriodLabel(texts, "P6M"), texts.tr("store_period_6_months"));
  EXPECT_EQ(trialPeriodLabel(texts, "P1Y"), texts.tr("store_period_year"));
  // Twelve months and one year are two spellings of the same period and share a label.
  EXPECT_EQ(trialPeriodLabel(texts, "P12M"), texts.tr("store_period_year"));
  EXPECT_EQ(trialPeriodLabel(texts, "P2M"), "P2M") << "other periods unchanged";
  EXPECT_EQ(trialRenewalText(texts, kOffer), "Then 9.99 USD per month");
}

TEST(WebsiteLocalePrefixTest, PrefixOfEachLanguage) {
  struct Case {
    const char* code;
    const char* prefix;
  };
  // The region and the letter case do not matter, and both "-" and "_" separate: "de-AT" and "DE"
  // give "/de". Chinese maps to "/cn" rather than to its own code. English, an unlisted language
  // such as "nl" and malformed input all give an empty prefix, so text like "x/../y" never reaches
  // a URL path.
  const std::vector<Case> cases = {{"en", ""},     {"en-GB", ""},  {"zh", "/cn"}, {"zh_Hans", "/cn"}, {"DE", "/de"},
                                   {"de-AT", "/de"}, {"ru", "/ru"}, {"ar", "/ar"}, {"ur_PK", "/ur"},   {"pt-BR", "/pt"},
                                   {"nl", ""},     {"", ""},       {"x/../y", ""}, {"-de", ""}};
  for (const Case& c : cases) EXPECT_EQ(websiteLocalePrefix(c.code), c.prefix) << c.code;
}

TEST(TrialActivatedPageScreensTest, WithAndWithoutOfferInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // The pair type is spelled out because a braced list needs one element type, and an offer and
    // nullopt would otherwise deduce two.
    for (const auto& [offer, name] : {std::pair<std::optional<TrialOffer>, const char*>{kOffer, "trial_activated_page"},
                                      std::pair<std::optional<TrialOffer>, const char*>{std::nullopt, "trial_activated_page_store"}}) {
      AppScreen screen(look);
      screen.show(TrialActivatedPage::create({.offer = offer}));
      screen.tester().pumpAndSettle();
      screen.waitForImages();
      screen.screenshot(name);
      screen.expectCleanAssets();
      // Replaces the page with an empty box, so it is unmounted before the screen is destroyed at
      // the end of the round.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
    }
  }
}

}  // namespace
}  // namespace korvel::app
