// The invite-a-friend sheet in the program's look: the body and tier texts chosen from the
// referral summary; copy puts the link on the clipboard, marks the session and turns the row
// green; share hands the message to the share sheet and counts a dismissal as no action but
// an unavailable sheet as one; the buttons close with their results. Screenshots in English
// and Arabic under test_output/screens.

#include "app/widgets/share/invite_sheet/invite_friend_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "app/widgets/share/invite_sheet/invite_sheet_texts.h"
#include "app/widgets/share/system_share_sheet.h"
#include "platform/plugins/sharing/sim_sharing.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using json::Json;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Value keys compare by their string, so a key made here finds the widget that was built with the
// same name.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Builds the summary through the JSON parser instead of filling the struct. The code is always
// overwritten, the link only filled in when the body has none. The result is dereferenced at once,
// so the body must be one that fromJson accepts.
ReferralSummary summaryOf(Json body) {
  body["code"] = "FRIEND7";
  if (!body.contains("link")) body["link"] = "https://korvel.test/r/FRIEND7";
  return *ReferralSummary::fromJson(body);
}

// Each case is a fragment of the summary's JSON with the text keys expected from it. Only the
// choice of key is checked here; the numbers put into the sentence are checked by the copy test,
// which has real texts.
TEST(InviteSheetTextsTest, TheBodyAndTierLineFollowTheRatesAndThePromotion) {
  const toolkit::l10n::Localizations texts = toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"));
  const std::string promo = R"("invitee_promo": {"code": "save15", "percent": 15, "enabled": true, "available": true})";
  const std::string idle = R"("invitee_promo": {"code": "save15", "percent": 15, "enabled": true, "available": false})";
  // The same two tiers serve both sides of the rule: an own rate of 1000 is below the top of 2000
  // and gets a tier line, an own rate of 2000 equals it and gets none.
  const std::string twoTiers = R"("tiers": [{"level": 1, "rate_bps": 1000}, {"level": 2, "rate_bps": 2000}])";
  struct Case {
    std::string body;
    std::string bodyText;
    std::optional<std::string> tiers;
  };
  // With no texts loaded a lookup answers its key: enough to see which text was chosen.
  const std::vector<Case> cases = {
      {R"("rate_bps": 2500)", "invite_after_payment_body_plain", std::nullopt},
      {R"("rate_bps": 1250, "first_payment_rate_bps": 3000)", "invite_after_payment_body_plain_v2", std::nullopt},
      {R"("rate_bps": 1000, )" + promo, "invite_after_payment_body_promo", std::nullopt},
      {R"("rate_bps": 1000, "first_payment_rate_bps": 2000, )" + promo, "invite_after_payment_body_promo_v2", std::nullopt},
      // Enabled but not available counts as off.
      {R"("rate_bps": 1000, )" + idle, "invite_after_payment_body_plain", std::nullopt},
      {R"("rate_bps": 1000, )" + twoTiers, "invite_after_payment_body_plain", "invite_after_payment_tiers"},
      {R"("rate_bps": 1000, "first_payment_rate_bps": 3000, "tiers": [{"level": 2, "rate_bps": 1500}])",
       "invite_after_payment_body_plain_v2", "invite_after_payment_tiers_v2"},
      // Already on the top tier: no tier line.
      {R"("rate_bps": 2000, )" + twoTiers, "invite_after_payment_body_plain", std::nullopt},
  };
  // The fragments carry no braces so that they can be joined with a comma; the braces are added
  // here. The fragment is also the failure message, which tells the cases apart.
  for (const Case& c : cases) {
    const ReferralSummary summary = summaryOf(Json::parse("{" + c.body + "}"));
    EXPECT_EQ(inviteSheetBody(texts, summary), c.bodyText) << c.body;
    EXPECT_EQ(inviteSheetTierLine(texts, summary), c.tiers) << c.body;
  }
  // Rates are in hundredths of a percent: 2500 is 25, and 1250 keeps its fraction as 12.5.
  EXPECT_EQ(inviteRateNumber(2500), "25");
  EXPECT_EQ(inviteRateNumber(1250), "12.5");
  EXPECT_EQ(inviteTopRateBps(summaryOf(Json::parse(R"({"rate_bps": 500, "tiers": [{"level": 3, "rate_bps": 3500}]})"))), 3500);
  // A missing first-payment rate is reported as 0 rather than left out, and a promotion that is
  // enabled but not available as false.
  EXPECT_EQ((InviteOffer{.summary = summaryOf(Json::parse("{\"rate_bps\": 1000, " + idle + "}"))}.baseProps()),
            (Json{{"placement", "after_payment"}, {"surface", "app"}, {"promo", false}, {"rate_bps", 1000},
                  {"first_rate_bps", 0}, {"vpn_tier", "personal"}}));
}

// Holds one screen with its sheet, a simulated share sheet and a signed-in account. A test calls
// open(), drives the sheet through tapKey() and then reads session, events and result. open() may
// be called again in the same test; it takes down the previous screen and account first.
class InviteFriendSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  void TearDown() override {
    // No screen exists when a test ended before open(). Otherwise an empty box replaces the tree
    // and the pending work runs out first, so the sheet is gone before the account and the HTTP
    // adapter are taken away.
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      signOut();
    }
    // The source set in open() captures this fixture, so it must not stay behind after the test.
    SystemShareSheet::setSource({});
  }
  // The sheet follows a payment: somebody is signed in (copy and share act only for the
  // account they started for).
  void signIn(toolkit::async::Executor& executor) {
    // The adapter runs on the executor of the current screen, which is why open() creates the
    // screen before it signs in.
    http = toolkit::http::FakeHttpAdapter::create(executor);
    ApiEndpoint::setContext(app::testing::fakeEndpointContext(executor, http));
    MyAPI::reset();
    // The token is for account 1001, the same as the accountKey of the offer in open(), and is
    // valid for an hour, longer than a test lasts.
    MyAPI::_adoptTokens(app::testing::accessTokenOf("1001", std::chrono::hours(1)), std::string("rt-1"));
  }
  void signOut() {
    // The adapter doubles as the mark of being signed in: without it there is nothing to undo, and
    // a second call does nothing.
    if (!http) return;
    // The client is closed while its context is still set; the context and the adapter go last.
    MyAPI::_http().close(true);
    MyAPI::reset();
    ApiEndpoint::setContext({});
    http.reset();
  }
  std::shared_ptr<toolkit::http::FakeHttpAdapter> http;

  // The sheet raised over a page, the way the presenter shows it.
  void open(const ScreenLook& look, Json summary) {
    // Same order as in TearDown: the old sheet leaves the tree before its account does.
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      signOut();
    }
    // One screen at a time: each holds an executor scope over the one before it.
    screen.reset();
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 800});
    signIn(screen->tester().executor());
    sharing = std::make_shared<plugins::SimSharing>(screen->tester().executor());
    // The lambda reads the member when it is called, so it answers the simulator of the latest
    // open().
    SystemShareSheet::setSource([this] { return sharing; });
    // A fresh session and an empty event list let each round of a looping test start with acted
    // false and count its events from zero.
    session = std::make_shared<InviteSheetSession>();
    events.clear();
    offer = InviteOffer{.accountKey = "1001", .summary = summaryOf(std::move(summary)), .trigger = InviteTrigger::gateway, .showIndex = 1};
    // The sheet needs a context from inside the running app; the empty home page supplies one and
    // is looked up by its key below.
    screen->show(ui::SizedBox::expand(nullptr, key("home")));
    screen->tester().pump();
    // The future is stored, not awaited, because it completes only when the sheet closes; tests
    // look at isReady() to tell whether it is still open.
    result = showInviteFriendSheet(*screen->tester().elements(find::byKey(key("home"))).front(), offer, session,
                                   [this](const std::string& name, const Json& props) { events.push_back({name, props}); });
    // Runs the opening animation to its end, so that taps land on buttons at rest.
    screen->tester().pumpAndSettle();
  }
  // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
  void tapKey(const std::string& k) {
    ASSERT_EQ(find::byKey(key(k)).count(), 1u) << k;
    screen->tester().tap(find::byKey(key(k)));
    screen->tester().pumpAndSettle();
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  // Looks the text up in the language of the current screen, so expected sentences need no wording
  // written into the tests.
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen->texts()->tr(k, args); }

  std::unique_ptr<AppScreen> screen;
  std::shared_ptr<plugins::SimSharing> sharing;
  std::shared_ptr<InviteSheetSession> session;
  InviteOffer offer;
  std::vector<std::pair<std::string, Json>> events;
  toolkit::async::Future<std::optional<InviteSheetExit>> result;
};

// Switches on everything optional at once: a promotion, a first-payment rate, and a tier of 2000
// above the own rate of 1250, which brings up the tier line.
const Json kPromoSummary = Json::parse(R"({"rate_bps": 1250, "first_payment_rate_bps": 3000,
    "tiers": [{"level": 2, "rate_bps": 2000}],
    "invitee_promo": {"code": "SAVE15", "percent": 15, "enabled": true, "available": true}})");

TEST_F(InviteFriendSheetTest, CopyPutsTheLinkOnTheClipboardAndKeepsTheSheetOpen) {
  open({"en", 1}, kPromoSummary);
  // The row shows the link without its scheme, while the clipboard further down receives the full
  // link.
  EXPECT_EQ(screen->tester().widget<ui::Text>(find::byKey(key(InviteFriendSheet::kLinkKey))).props.data, "korvel.test/r/FRIEND7");
  // The rates arrive formatted: 3000 becomes 30 and 1250 becomes 12.5.
  EXPECT_EQ(find::text(tr("invite_after_payment_body_promo_v2", {{"percent", "15"}, {"first", "30"}, {"rate", "12.5"}})).count(), 1u);
  EXPECT_TRUE(shows(InviteFriendSheet::kTiersKey));
  EXPECT_FALSE(shows(InviteFriendSheet::kCopiedKey));

  tapKey(InviteFriendSheet::kCopyKey);
  EXPECT_EQ(ui::clipboardOf(screen->tester().binding()).text(), std::optional<std::string>("https://korvel.test/r/FRIEND7"));
  EXPECT_TRUE(session->acted);
  EXPECT_TRUE(shows(InviteFriendSheet::kCopiedKey));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "invite_friend_copied");
  EXPECT_EQ(events[0].second, offer.baseProps());
  EXPECT_EQ(events[0].second["promo"], true);
  EXPECT_FALSE(result.isReady()) << "the sheet stays open";

  // Closing by another button after the copy shows that the sheet was still usable, and that its
  // result names the button and not the copy.
  tapKey(InviteFriendSheet::kDetailsKey);
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), std::optional<InviteSheetExit>(InviteSheetExit::details));
}

TEST_F(InviteFriendSheetTest, ShareCountsASheetThatWasDismissedAsNoActionAndAnUnavailableOneAsAction) {
  struct Case {
    plugins::ShareResult outcome;
    std::string name;
    bool acted;
  };
  // A dismissal leaves the session unmarked yet is still reported: all three outcomes send one
  // event, and its result field tells them apart. A completed share is named "success" there.
  for (const Case& c : std::vector<Case>{{plugins::ShareResult::dismissed, "dismissed", false},
                                         {plugins::ShareResult::unavailable, "unavailable", true},
                                         {plugins::ShareResult::shared, "success", true}}) {
    SCOPED_TRACE(c.name);
    open({"en", 1}, Json{{"rate_bps", 2500}});
    // Must follow open(), which replaces the simulator; a result set earlier would belong to the
    // old one.
    sharing->setResult(c.outcome);
    tapKey(InviteFriendSheet::kShareKey);
    // One request per round, since each round has its own simulator.
    ASSERT_EQ(sharing->requests().size(), 1u);
    EXPECT_EQ(sharing->requests()[0].text, tr("referral_invite_message", {{"url", "https://korvel.test/r/FRIEND7"}}));
    EXPECT_EQ(sharing->requests()[0].subject, tr("referral_invite_subject"));
    EXPECT_EQ(session->acted, c.acted);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "invite_friend_shared");
    EXPECT_EQ(events[0].second["result"], c.name);
    EXPECT_EQ(events[0].second["method"], "system_share");
    EXPECT_FALSE(shows(InviteFriendSheet::kTiersKey)) << "no tiers above";
    // Also ends the round: the sheet is still open after the share, whatever its outcome.
    tapKey(InviteFriendSheet::kNotNowKey);
    EXPECT_EQ(result.value(), std::optional<InviteSheetExit>(InviteSheetExit::notNow));
  }
}

// Closing without copying or sharing sends no event and leaves the session unmarked.
TEST_F(InviteFriendSheetTest, TheCloseButtonClosesWithItsResult) {
  open({"en", 1}, Json{{"rate_bps", 2500}});
  tapKey(InviteFriendSheet::kCloseKey);
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), std::optional<InviteSheetExit>(InviteSheetExit::closeButton));
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(session->acted);
}

TEST_F(InviteFriendSheetTest, Screens) {
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    open(look, kPromoSummary);
    // Images load asynchronously; capturing before they arrive would leave gaps in the picture.
    // The copied state is waited for again below.
    screen->waitForImages();
    screen->screenshot("invite_friend_sheet");
    tapKey(InviteFriendSheet::kCopyKey);
    screen->waitForImages();
    screen->screenshot("invite_friend_sheet_copied");
    screen->expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
