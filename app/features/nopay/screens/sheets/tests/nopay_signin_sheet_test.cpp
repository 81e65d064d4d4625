// The sign-in sheet: its pill and text for the test drive's state (over, running with a
// live countdown, a flow's own copy), each choice with the auth attempt it records, and
// dismissal answering none.

#include "app/features/nopay/screens/sheets/nopay_signin_sheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/features/nopay/screens/sheets/kit/nopay_site_page.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using Body = NopaySigninBody;
using Choice = NopaySigninChoice;

// A view in the running stage with the given seconds left and no end info; tests change single
// fields from here.
NopayHomeView running(std::int64_t left) {
  NopayHomeView v;
  v.stage = NopayHomeStage::running;
  v.remainingSeconds = left;
  return v;
}

class NopaySigninSheetTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};

  // Starts from the home screen each time and settles, so the sheet is fully open on return. The
  // future is handed back unanswered, and the test decides how the sheet closes.
  async::Future<std::optional<Choice>> open(std::optional<NopaySigninCopy> copy = std::nullopt,
                                            NpRegisterReason reason = NpRegisterReason::keep) {
    f.showHome();
    async::Future<std::optional<Choice>> answer = showNopaySignin(f.home(), f.engine, std::move(copy), reason);
    f.settle();
    return answer;
  }
  // Looks only below the pill's key, so the same words elsewhere in the sheet do not count. It is
  // also false when there is no pill.
  bool pillReads(const std::string& text) {
    return !tester.elements(ui::find::descendant(ui::find::byKey(key(Body::kPillKey)), ui::find::text(text))).empty();
  }
  std::string runningLine(const std::string& time) { return npTr(f.texts(), "signin_running", {{"time", time}}); }
};

// The views stand on both sides of each rule. End info means over even with 30 seconds left, and
// zero seconds means over even while picking. One second is still running. A running stage with no
// time set is neither.
TEST(NopaySigninPhaseTest, OverRunningOrNeither) {
  NopayHomeView returnWindow;
  returnWindow.stage = NopayHomeStage::returnWindow;
  NopayHomeView ended = running(30);
  ended.endInfo = NopayEndInfo{.reason = "expired"};
  NopayHomeView noClock;
  noClock.stage = NopayHomeStage::running;
  NopayHomeView picking;
  picking.stage = NopayHomeStage::picking;
  picking.remainingSeconds = 0;
  const std::vector<std::pair<NopayHomeView, NopaySigninPhase>> cases = {
      {returnWindow, NopaySigninPhase::over},   {ended, NopaySigninPhase::over},
      {running(0), NopaySigninPhase::over},     {picking, NopaySigninPhase::over},
      {running(1), NopaySigninPhase::running},  {noClock, NopaySigninPhase::other},
      {NopayHomeView::hidden(), NopaySigninPhase::other}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(nopaySigninPhase(cases[i].first), cases[i].second) << "case " << i;
  }
}

TEST_F(NopaySigninSheetTest, OnTheReturnWindowSaysTheTestDriveIsOver) {
  // The stage is set before opening, so this checks the first build of the sheet rather than an
  // update.
  f.engine->shown.stage = NopayHomeStage::returnWindow;
  open().ignore();
  ASSERT_TRUE(f.shows(Body::kKey));
  EXPECT_TRUE(pillReads(npTr(f.texts(), "notify_end_title")));
  EXPECT_TRUE(f.showsText(npTr(f.texts(), "end_text")));
}

// Follows one open sheet through three views: 75 seconds read 01:15, 74 read 01:14, and zero
// switches both the pill and the text to the end.
TEST_F(NopaySigninSheetTest, WhileRunningThePillCountsDownWithTheEngine) {
  f.engine->shown = running(75);
  open().ignore();
  EXPECT_TRUE(pillReads(runningLine("01:15")));
  // The end text must be missing now, or finding it later would prove nothing.
  EXPECT_FALSE(f.showsText(npTr(f.texts(), "end_text")));

  // Sends a new view to the open sheet; the pump then draws the frame that shows it.
  f.engine->show(running(74));
  tester.pump();
  EXPECT_TRUE(pillReads(runningLine("01:14")));
  // The time runs out while the sheet is open: it says so.
  f.engine->show(running(0));
  tester.pump();
  EXPECT_TRUE(pillReads(npTr(f.texts(), "notify_end_title")));
  EXPECT_TRUE(f.showsText(npTr(f.texts(), "end_text")));
}

TEST_F(NopaySigninSheetTest, AFlowsCopyGivesThePillAndTheTextAndAloneShowsAPill) {
  // No test drive is running here, so the pill is there only because the copy brings its own line.
  open(NopaySigninCopy{.body = "Sign in to keep Frankfurt.", .pill = "Paused"}).ignore();
  EXPECT_TRUE(pillReads("Paused"));
  EXPECT_TRUE(f.showsText("Sign in to keep Frankfurt."));
  // Closes this sheet before the next one is opened on the same fixture.
  f.tapOutside();

  // Without a copy and with no test drive running there is no pill.
  open().ignore();
  EXPECT_FALSE(f.shows(Body::kPillKey));
  f.tapOutside();

  // A copy without its own pill line counts the time down.
  f.engine->shown = running(600);
  open(NopaySigninCopy{.body = "B9"}).ignore();
  // 600 seconds are ten whole minutes, so the line reads 10:00.
  EXPECT_TRUE(pillReads(runningLine("10:00")));
}

// The close event carries the name of the choice, while the auth attempt carries its own word for
// the method: the choice email closes with "email" but is recorded as "email_signup". The reason
// is bonus, not the default keep of open(), to show that it is passed through.
TEST_F(NopaySigninSheetTest, EachChoiceAnswersAndRecordsItsAuthAttempt) {
  const std::vector<std::tuple<std::string, Choice, std::string>> cases = {
      {Body::kGoogleKey, Choice::google, "google"},
      {Body::kEmailKey, Choice::email, "email_signup"},
      {Body::kLoginKey, Choice::login, "email_login"},
  };
  for (const auto& [button, choice, method] : cases) {
    SCOPED_TRACE(method);
    f.engine->events.clear();
    async::Future<std::optional<Choice>> answer = open(std::nullopt, NpRegisterReason::bonus);
    f.tapKey(button);
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), choice);
    // The order is sheet opened, screen shown, register shown, sheet closed, auth attempt. The
    // size is asserted first because the checks below index into the list.
    ASSERT_EQ(f.engine->events.size(), 5u);
    EXPECT_EQ(f.engine->events[0].props, (json::Json{{"sheet", "signin"}}));
    EXPECT_EQ(f.engine->events[1].props, (json::Json{{"screen", "A6"}}));
    EXPECT_EQ(f.engine->events[2].name, "nopay_register_shown");
    EXPECT_EQ(f.engine->events[2].props, (json::Json{{"reason", "bonus"}}));
    EXPECT_EQ(f.engine->closed(), (json::Json{{"sheet", "signin"}, {"action", memberName(choice)}}));
    EXPECT_EQ(f.engine->events[4].name, "nopay_auth_attempt");
    EXPECT_EQ(f.engine->events[4].props, (json::Json{{"method", method}}));
  }
}

// The close is still recorded, with the action "dismissed", but without a choice there must be no
// auth attempt.
TEST_F(NopaySigninSheetTest, DismissedAnswersNoneAndRecordsNoAttempt) {
  async::Future<std::optional<Choice>> answer = open();
  f.tapOutside();
  ASSERT_TRUE(answer.isReady());
  EXPECT_EQ(answer.value(), std::nullopt);
  EXPECT_EQ(f.engine->closed(), (json::Json{{"sheet", "signin"}, {"action", "dismissed"}}));
  EXPECT_TRUE(f.engine->named("nopay_auth_attempt").empty());
}

// The browser of these tests: records what it is asked to open and answers as told.
class ScriptedBrowser final : public plugins::UrlLauncher {
 public:
  async::Future<bool> canLaunch(std::string) override { return async::makeReadyFuture(answer); }
  async::Future<bool> launch(std::string url) override {
    // Recorded before the failure is decided, so a launch that fails still counts as asked for.
    opened.push_back(std::move(url));
    if (fails) return async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("no browser")));
    return async::makeReadyFuture(answer);
  }
  std::vector<std::string> opened;
  // What both calls answer while fails is false.
  bool answer = true;
  // Makes launch() return a failed future instead of an answer; canLaunch() is not affected.
  bool fails = false;
};

TEST(NopaySigninLegalLinksTest, OpenTheSitesPagesInTheSheetsLanguageAndLeaveTheSheetOpen) {
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  ScriptedBrowser browser;
  // The context is shared by the whole program and holds a pointer to the local browser, so it has
  // to be reset before this test returns.
  KorvelOutboundLinks::setContext({.launcher = &browser});
  {
    // The inner block destroys the fixture, and the sheet with it, while the browser is still set.
    SheetFixture f{tester, screen_testing::shippedTexts("de")};
    f.showHome();
    async::Future<std::optional<Choice>> answer =
        showNopaySignin(f.home(), f.engine, std::nullopt, NpRegisterReason::keep);
    f.settle();
    f.tapKey(Body::kTermsKey);
    // Opening a page is asynchronous, so the test runs on until the browser has been asked.
    f.runUntil([&] { return browser.opened.size() == 1; });
    browser.fails = true;  // an error while opening is swallowed too
    f.tapKey(Body::kPrivacyKey);
    f.runUntil([&] { return browser.opened.size() == 2; });
    EXPECT_EQ(browser.opened, (std::vector<std::string>{nopaySitePageUrl("de", "terms-of-use"),
                                                        nopaySitePageUrl("de", "privacy-policy")}));
    // Opening a page, whether it worked or failed, neither answers nor closes the sheet.
    EXPECT_FALSE(answer.isReady());
    EXPECT_TRUE(f.shows(Body::kKey));
  }
  KorvelOutboundLinks::setContext({});
}

// English has no prefix and a language the site does not know gets none either. The prefix is not
// always the language code: "zh" leads to "/cn/terms-of-use".
TEST(NopaySitePageUrlTest, PutsTheLanguagesPrefixBeforeThePage) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"en", "/terms-of-use"}, {"de", "/de/terms-of-use"}, {"zh", "/cn/terms-of-use"}, {"xx", "/terms-of-use"}};
  for (const auto& [language, path] : cases) {
    EXPECT_EQ(nopaySitePageUrl(language, "terms-of-use"), SiteEndpoint::url(path)) << language;
  }
}

}  // namespace
}  // namespace korvel::app
