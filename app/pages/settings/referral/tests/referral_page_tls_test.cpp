// The referral page in the widget tester against the local HTTPS backend over real TLS: the
// first load and its failure and retry, the cards drawn from the backend's summary and
// lists, the invite settings (one request per save, a refused plan rolled back), copying,
// the share sheet, cancelling a payout, the banners, and screenshots in English and Arabic.
// Answers come in real time; the page's frames run on the tester's virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/referral/guide/referral_program_guide.h"
#include "app/widgets/share/system_share_sheet.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/pages/settings/referral/qr/referral_qr_sheet.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/checkout/referral/payout_sheet.h"
#include "app/widgets/tv_qr/qr_code_view.h"
#include "platform/plugins/sharing/sim_sharing.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/service_api/billing/referral_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::ReferralRoutes;
using korvel::testing::backend::refusal;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// The page's keys are string value keys, so a lookup must build the same key type to match them.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// One payout entry as the backend lists it. Only the fields the tests tell apart are parameters;
// destination, note and request time are the same for all.
json::Json payout(int id, const char* status, double amount) {
  return {{"id", id},         {"amount", amount}, {"destination", "me@pay.test"},
          {"status", status}, {"note", ""},       {"requested_at", "2026-11-05T10:00:00Z"}};
}

// Fills the backend with history before a test and takes the page down after it. The page is not
// opened here: a test calls `open()` itself, so it can first change the summary, queue a refusal
// or switch accounts.
class ReferralPageTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    referral().setItems("people", json::Json::array({{{"email_masked", "a***@mail.test"},
                                                      {"joined_at", "2026-10-01T09:00:00Z"},
                                                      {"purchases", 2},
                                                      {"earned", 7.5}},
                                                     {{"email_masked", "b***@mail.test"},
                                                      {"joined_at", "2026-10-03T09:00:00Z"},
                                                      {"purchases", 0},
                                                      {"earned", 0}}}));
    // One available reward and one reversed, at different rates: 1000 basis points are 10%, so 5.0
    // is the share of a 50.0 payment, and 500 are 5%, which makes 2.5 of the same sum.
    referral().setItems("rewards", json::Json::array({{{"id", 1},
                                                       {"email_masked", "a***@mail.test"},
                                                       {"rate_bps", 1000},
                                                       {"amount", 5.0},
                                                       {"status", "available"},
                                                       {"kind", "first"},
                                                       {"created_at", "2026-10-02T09:00:00Z"}},
                                                      {{"id", 2},
                                                       {"email_masked", "a***@mail.test"},
                                                       {"rate_bps", 500},
                                                       {"amount", 2.5},
                                                       {"status", "reversed"},
                                                       {"kind", "repeat"},
                                                       {"created_at", "2026-10-20T09:00:00Z"}}}));
    // Two open payouts and a paid one. The cancellation test relies on these ids: 5 is cancelled,
    // 6 is refused, and 4 is paid and must not react.
    referral().setPayouts(
        json::Json::array({payout(6, "requested", 3.0), payout(5, "requested", 12.0), payout(4, "paid", 20.0)}));
  }
  // Order matters: replacing the tree unmounts the page, `idle()` lets the remaining work see
  // that, and only then does the screen go. The server is still up meanwhile, as the base class is
  // torn down last.
  void TearDown() override {
    // The tests that loop over looks drop their screen themselves, so there may be none left here.
    if (screen) {
      screen->tester().pumpWidget(ui::SizedBox::create({}));
      screen->tester().idle();
      screen.reset();
    }
    // The share source is set statically and would otherwise carry over into the next test.
    SystemShareSheet::setSource({});
    SignedInTlsTest::TearDown();
  }

  // The backend's referral module, used both to prepare answers and to read back what the requests
  // changed.
  ReferralRoutes& referral() { return server->serviceApi().module<ReferralRoutes>(); }

  // Shows the page alone on a 420 by 1800 surface, on which the tests tap and measure without
  // scrolling. Returns before the first answer has come, so callers can still look at the loading
  // state.
  void open(ScreenLook look = {"en", 1}) {
    screen = std::make_unique<AppScreen>(look, ui::Size{420, 1800});
    // Gives the API layer the screen's own texts, so a general error message comes out in the
    // language under test. The texts are captured by value, not through the fixture's `screen`.
    MyAPI::hooks().translate = [texts = screen->texts()](std::string_view k) { return texts->tr(std::string(k)); };
    // As the app's root has it: snack bars above the navigator.
    ui::WidgetPtr page = ReferralPage::create({});
    screen->showBare(ui::SnackBarMessenger::create(
        {.child = ui::Navigator::create({.routes = {{"/", [page](ui::BuildContext&) { return page; }}}})}));
  }
  // Drives frames and real network answers until `done` holds, for at most 30 seconds. Callers
  // assert the result, so a condition that is never met fails the test at that spot.
  bool settle(const std::function<bool()>& done) {
    return screen_testing::settleWithNetwork(screen->tester(), done, {.limit = std::chrono::seconds(30)});
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).exists(); }
  bool showsText(const std::string& text) { return find::text(text, true).exists(); }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen->texts()->tr(k, args); }
  // Pumps one frame and does not wait for the network, so two calls in a row put the second tap
  // before the first request's answer.
  void tap(const std::string& k) {
    screen->tester().tap(find::byKey(key(k)));
    screen->tester().pump();
  }
  // The link comes from the summary, and `_load` stores the summary and the three lists in one
  // `setState`. On a first load, then, seeing the link means the lists are in place too.
  bool loaded() { return shows(ReferralPage::kLinkKey); }

  // Declared first: the location picker the spend dialog opens reads the connection state.
  app::testing::ScopedConnectionState controller;
  // Empty until `open()`; a test that needs a second look resets it and opens again.
  std::unique_ptr<AppScreen> screen;
};

// Goes through the whole page twice, in English and in Arabic, with a fresh screen and therefore a
// fresh load for each language.
TEST_F(ReferralPageTlsTest, TheLoadedPageShowsTheCardsAndTheHistoryAndIsPhotographed) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  referral().updateSummary(
      {{"weekly_payout", {{"threshold", 50.0}}}, {"payout_wallet", {{"set", true}, {"address", "ABCD1234EFGH5678"}}}});
  // A fixed folder outside the test's own output that survives between runs, which is why the
  // copies below overwrite existing files.
  const std::filesystem::path out = "/tmp/png-60";
  std::filesystem::create_directories(out);
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    open(look);
    // Checked before any settling: `_loading` starts as true, so the indicator belongs to the very
    // first frame.
    EXPECT_TRUE(shows(ReferralPage::kLoadingKey)) << "a loading indicator before the first summary";
    ASSERT_TRUE(settle([&] { return loaded() && showsText(tr("referral_tab_people")); })) << look.name();
    // Two rates: the first payment's and the repeat payments'.
    EXPECT_TRUE(shows(ReferralPage::kRateFirstKey));
    EXPECT_TRUE(shows(ReferralPage::kRateRepeatKey));
    EXPECT_FALSE(shows(ReferralPage::kRateKey));
    EXPECT_TRUE(showsText(tr("referral_next_tier", {{"count", "10"}, {"rate", "7%"}})));
    EXPECT_TRUE(showsText("korvel.test/r/KORVEL-OWN")) << "the link without its scheme";
    // The wallet is shortened to its first and last four characters around an ellipsis:
    // ABCD1234EFGH5678 becomes ABCD…5678.
    EXPECT_TRUE(showsText(tr("referral_weekly_payout_wallet", {{"address", "ABCD\u20265678"}})));
    EXPECT_TRUE(shows(ReferralPage::kSpendKey)) << "checkout allowed, spendable balance";
    EXPECT_TRUE(shows(ReferralPage::planKey("shared")));
    EXPECT_TRUE(showsText("a***@mail.test")) << "the people tab";
    // Images are decoded apart from the frames; without this wait the screenshot could be taken
    // before they are drawn.
    screen->waitForImages();
    const std::filesystem::path shot = screen->screenshot("referral_page");
    std::filesystem::copy_file(shot, out / shot.filename(), std::filesystem::copy_options::overwrite_existing);
    screen->expectCleanAssets();

    // "payouts" is the third of `kTabs`, so this selects index 2, and the event logged below
    // carries the name instead of the number.
    tap(ReferralPage::tabKey("payouts"));
    EXPECT_TRUE(showsText(tr("referral_payout_status_paid")));
    EXPECT_TRUE(screen->logs().containsFragment("referral_tab_selected tab=payouts"));
    const std::filesystem::path payouts = screen->screenshot("referral_page_payouts");
    std::filesystem::copy_file(payouts, out / payouts.filename(), std::filesystem::copy_options::overwrite_existing);
    // Unmounts the page before its screen is destroyed, so nothing of the first language is left
    // when the second opens.
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen.reset();
  }
  // Two languages, one load each, make two requests per list. Switching to the payouts tab adds
  // none, because the lists are loaded together with the page.
  EXPECT_EQ(server->requestCount("GET", "/referral/people"), 2u);
  EXPECT_EQ(server->requestCount("GET", "/referral/rewards"), 2u);
  EXPECT_EQ(server->requestCount("GET", "/referral/payouts"), 2u);
}

// Covers the way from a failed first load back to a working page. With no summary yet, the failure
// takes up the page as an error state.
TEST_F(ReferralPageTlsTest, AFailedFirstLoadShowsTheErrorStateAndTheRetryLoadsAgain) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Only one refusal is queued, so it meets the first summary request and the retry gets the
  // normal answer.
  referral().queueAnswer(refusal(503, "referral_down", "The programme is resting"));
  open();
  ASSERT_TRUE(settle([&] { return shows(ReferralPage::kErrorStateKey); }));
  EXPECT_TRUE(showsText("The programme is resting"));
  tap(ReferralPage::kRetryKey);
  // `_load` turns `_loading` on again only while there is no summary, which is still the case
  // after a failed first load.
  EXPECT_TRUE(shows(ReferralPage::kLoadingKey)) << "the retry shows the loading state again";
  ASSERT_TRUE(settle([&] { return loaded(); }));
  EXPECT_FALSE(shows(ReferralPage::kErrorKey)) << "the error went with the new load";
}

// Follows the session check in `_load`: the scope captured for the first account is no longer
// current when its call ends, so the page drops that result and starts over.
TEST_F(ReferralPageTlsTest, ALoadOverTakenByAnotherSignInLoadsAgainForTheNewAccount) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // As at the app's start, the endpoint has yet to choose its base: the first call waits for
  // that choice, and another account signs in meanwhile.
  ApiEndpoint::setContext(app::testing::backendEndpointContext(executor, *server, address));
  open();
  // Another account signs in while the first summary is on its way.
  MyAPI::_adoptTokens(app::testing::accessTokenOf("1002", std::chrono::hours(1)), "rt-2");
  ASSERT_TRUE(settle([&] { return loaded(); }));
  // Exactly one request proves both halves: a sent first call would make two, and a missing reload
  // would make none.
  EXPECT_EQ(server->requestCount("GET", "/referral"), 1u) << "the superseded call is never sent; the new account's is";
  EXPECT_FALSE(shows(ReferralPage::kErrorKey)) << "the superseded call shows nothing";
  // `_load` must not pass the failure's internal code on as a message.
  EXPECT_FALSE(showsText("account_superseded"));
}

// Here the session does not change during the call, so the failure must end in the error state and
// not in another reload.
TEST_F(ReferralPageTlsTest, SignedOutThePageFailsWithTheGeneralTextAndNoLoop) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  MyAPI::_clearTokensForAccountChange();
  open();
  ASSERT_TRUE(settle([&] { return shows(ReferralPage::kErrorStateKey); }));
  // `_load` drops the message of a call made while signed out, and the page puts its general text
  // in place of the missing one.
  EXPECT_TRUE(showsText(tr("unknown_error_2")));
  // Moves the virtual clock on by five seconds, so a page that kept reloading would have time to
  // show it in the count below.
  screen->tester().pump(std::chrono::seconds(5));
  // An upper bound, not an exact count: the test leaves open whether a signed-out call reaches the
  // backend at all.
  EXPECT_LE(server->requestCount("GET", "/referral"), 1u) << "no reload loop";
}

// Two settings saved through the same endpoint, so the request count runs on across both halves:
// one after the promo switch, two after the plan.
TEST_F(ReferralPageTlsTest, InviteSettingsSaveOnceAndARefusedPlanRollsBack) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Makes the backend refuse this one plan; the promo setting saves normally.
  referral().setUnavailablePlan("shared");
  open();
  ASSERT_TRUE(settle([&] { return loaded(); }));

  tap(ReferralPage::kPromoRowKey);
  tap(ReferralPage::kPromoRowKey);  // the second tap comes while the first save runs
  // Waits for the backend's own state, since the page shows the new value at once and its switch
  // alone would not prove a save.
  ASSERT_TRUE(settle([&] {
    return referral().summary()["invitee_promo"]["enabled"] == true &&
           server->requestCount("PUT", "/referral/settings") == 1;
  }));
  // Reads the value from the built switch widget. The lookup is repeated on each check, because a
  // rebuild may replace the widget found before.
  ASSERT_TRUE(settle([&] {
    const auto found = find::byKey(key(ReferralPage::kPromoSwitchKey)).evaluate();
    return !found.empty() && static_cast<const ui::Switch&>(*found.at(0)->widget()).props.value;
  }));
  ASSERT_TRUE(settle([&] { return screen->logs().containsFragment("setting=referral_invitee_promo value=true"); }))
      << "the saved setting is recorded";
  // Counted again after the save has been recorded, when a request from the second tap would have
  // had time to arrive.
  EXPECT_EQ(server->requestCount("PUT", "/referral/settings"), 1u) << "the second tap was ignored";

  tap(ReferralPage::planKey("personal"));  // the plan selected already
  tap(ReferralPage::planKey("shared"));
  ASSERT_TRUE(settle([&] { return showsText(tr("invite_tariff_unavailable_error")); }));
  // Two in all: the promo save and the refused "shared". A request for "personal" would have made
  // it three.
  EXPECT_EQ(server->requestCount("PUT", "/referral/settings"), 2u) << "choosing the selected plan sent nothing";
  EXPECT_EQ(referral().summary()["invite_plan"], "personal");
  EXPECT_TRUE(screen->logs().containsFragment("option=failed"));
}

// Uses a simulated share plugin that records what it is asked to share, so the invite's text can
// be checked although no sheet opens.
TEST_F(ReferralPageTlsTest, CopyingAndSharingTheInvite) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  auto sharing = std::make_shared<plugins::SimSharing>(executor);
  open();
  // The source hands out the same instance the test holds, so the requests can be read from it
  // afterwards.
  SystemShareSheet::setSource([sharing] { return sharing; });
  ASSERT_TRUE(settle([&] { return loaded(); }));

  tap(ReferralPage::kCodeKey);
  ASSERT_TRUE(settle([&] { return shows(ReferralPage::kNoticeKey); }));
  // Reads the clipboard of the tester's own binding and not the desktop's.
  EXPECT_EQ(ui::clipboardOf(screen->tester().binding()).text(), std::optional<std::string>(ReferralRoutes::kOwnCode));
  EXPECT_TRUE(showsText(tr("referral_code_copied")));
  EXPECT_TRUE(screen->logs().containsFragment("referral_link_copied target=code"));

  // The page draws the link without its scheme, but the copy must hold the full address, or
  // pasting it elsewhere might not give a working link.
  tap(ReferralPage::kLinkKey);
  ASSERT_TRUE(settle([&] { return showsText(tr("referral_link_copied")); }));
  EXPECT_EQ(ui::clipboardOf(screen->tester().binding()).text(),
            std::optional<std::string>("https://korvel.test/r/KORVEL-OWN"))
      << "the full link is copied";

  tap(ReferralPage::kShareKey);
  ASSERT_TRUE(settle([&] { return shows(ReferralPage::kShareErrorKey); })) << "this desktop's sheet is unavailable";
  EXPECT_TRUE(showsText(tr("referral_share_unavailable")));
  // The sheet was asked exactly once before it reported being unavailable, and the request carries
  // the invite text with the full link.
  ASSERT_EQ(sharing->requests().size(), 1u);
  EXPECT_EQ(sharing->requests()[0].text, tr("referral_invite_message", {{"url", "https://korvel.test/r/KORVEL-OWN"}}));
  EXPECT_EQ(sharing->requests()[0].subject, tr("referral_invite_subject"));
  // The reason shows right under the share button, not among the banners below the cards.
  const double shareBottom = screen->tester().getBottomLeft(find::byKey(key(ReferralPage::kShareKey))).dy;
  // Together the measurements frame the message: its top is at or below the button's bottom edge,
  // less than 24 units away, and above the code.
  const double reasonTop = screen->tester().getTopLeft(find::byKey(key(ReferralPage::kShareErrorKey))).dy;
  EXPECT_GE(reasonTop, shareBottom);
  EXPECT_LT(reasonTop - shareBottom, 24.0);
  EXPECT_LT(reasonTop, screen->tester().getTopLeft(find::byKey(key(ReferralPage::kCodeKey))).dy);
  // The share failure lives in `_shareError`, apart from `_error`, which feeds the page's banner.
  EXPECT_FALSE(shows(ReferralPage::kErrorKey)) << "no second copy in the page's banner";
}

// Three reserved payments differ only in what matters for resuming: 71 has an https address, 72 a
// plain http one, and 73 none. Only the first may offer the action.
TEST_F(ReferralPageTlsTest, MoneyCardActionsFollowTheBalanceAndTheReservedPayments) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  referral().updateSummary(
      {{"balance", 9.99},
       {"pending", 0},
       {"reserved_payments", json::Json::array({{{"invoice_id", 71}, {"bonus_amount", 4}, {"payment_url", "https://pay.korvel.test/71"}},
                                                {{"invoice_id", 72}, {"bonus_amount", 1}, {"payment_url", "http://pay.korvel.test/72"}},
                                                {{"invoice_id", 73}, {"bonus_amount", 1}}})}});
  open();
  ASSERT_TRUE(settle([&] { return loaded(); }));
  EXPECT_TRUE(shows(ReferralPage::resumeKey(71)));
  EXPECT_FALSE(shows(ReferralPage::resumeKey(72))) << "not https";
  EXPECT_FALSE(shows(ReferralPage::resumeKey(73))) << "no address";
  // The reserved amount is written as money with two decimals: 4 from the backend reads $4.00.
  EXPECT_TRUE(showsText(tr("bonus_reserved", {{"invoice", "71"}, {"amount", "$4.00"}})));
  // With `pending` at 0 the hint is left out altogether, not shown with a zero amount.
  EXPECT_FALSE(showsText(tr("referral_pending_hint", {{"amount", "$0.00"}, {"days", "30"}}))) << "nothing on hold";
  EXPECT_TRUE(shows(ReferralPage::kPayoutKey)) << "below the minimum the payout action is still there";
  tap(ReferralPage::kPayoutKey);
  // Waits for the submit button, which belongs to the sheet, to prove that the tap opened it.
  EXPECT_TRUE(settle([&] { return shows(detail::PayoutSheet::kSubmitKey); })) << "and opens the sheet";
}

// The guide opens within the page: one frame after the tap its texts are there, with no request to
// wait for.
TEST_F(ReferralPageTlsTest, TheGuideOpensOnATap) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  open();
  ASSERT_TRUE(settle([&] { return loaded(); }));
  EXPECT_FALSE(showsText(tr("referral_guide_invite"))) << "the guide starts collapsed";
  tap(ReferralProgramGuide::kKey);
  EXPECT_TRUE(showsText(tr("referral_guide_invite")));
  EXPECT_TRUE(showsText(tr("referral_guide_current")));
}

// Checks the sheet in both languages: what the code encodes, its size, and that the text lies
// below it.
TEST_F(ReferralPageTlsTest, TheQrSheetShowsTheLinkAsACodeWithTheReferralCodeAndTheHint) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    // Adds the language to any failure message, since the same lines run twice.
    SCOPED_TRACE(look.name());
    open(look);
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_FALSE(shows(ReferralPage::kQrKey));
    tap(ReferralPage::kQrActionKey);
    ASSERT_TRUE(settle([&] { return shows(ReferralPage::kQrKey); }));
    // The sheet is still rising when its key first appears; sizes and positions are stable only
    // once the animation has ended.
    screen->tester().pumpAndSettle();
    const auto qr = find::byKey(key(ReferralPage::kQrKey));
    // The widget's data is compared, not the drawn pattern: it must be the link with its scheme.
    EXPECT_EQ(screen->tester().widget<QrCodeView>(qr).props.data, "https://korvel.test/r/KORVEL-OWN") << "the link as received";
    EXPECT_EQ(screen->tester().getSize(qr), (ui::Size{210, 210}));
    EXPECT_TRUE(shows(detail::QrSheet::kHandleKey)) << "a grab handle";
    const auto sheet = find::byKey(key(detail::QrSheet::kKey));
    ASSERT_TRUE(sheet.exists());
    // The search is limited to the sheet, because the page underneath shows the same referral
    // code.
    EXPECT_TRUE(find::descendant(sheet, find::text(ReferralRoutes::kOwnCode)).exists()) << "the code under the QR code";
    // Looks the hint up in the language's own table first, so the next check cannot pass on a text
    // that is missing there.
    ASSERT_NE(screen->texts()->find("referral_qr_hint"), nullptr);
    EXPECT_TRUE(find::descendant(sheet, find::text(tr("referral_qr_hint"))).exists());
    // In both languages the code's text must start below the bottom edge of the QR code.
    EXPECT_LT(screen->tester().getRect(qr).bottom,
              screen->tester().getRect(find::descendant(sheet, find::text(ReferralRoutes::kOwnCode))).top);
    EXPECT_TRUE(screen->logs().containsFragment("referral_qr_shown"));
    screen->screenshot("referral_qr_sheet");
    screen->expectCleanAssets();
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen.reset();
  }
}

// One payout goes through the full cancellation, another is refused, and a paid one stays
// untouched, all on the same open page.
TEST_F(ReferralPageTlsTest, AnOpenPayoutIsCancelledWithOneTapAndAPaidOneIsNotTappable) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  open();
  ASSERT_TRUE(settle([&] { return loaded(); }));
  tap(ReferralPage::tabKey("payouts"));
  // The tap on the paid payout comes first, so a request it caused would be counted by the time
  // the cancellation below has finished.
  tap(ReferralPage::payoutRowKey(4));
  tap(ReferralPage::payoutRowKey(5));
  tap(ReferralPage::payoutRowKey(5));  // a second tap while the first runs
  // The notice appears as soon as the request succeeds, but the row's new status only comes with
  // the reload, so waiting for both covers the whole chain.
  ASSERT_TRUE(settle(
      [&] { return showsText(tr("referral_payout_canceled")) && showsText(tr("referral_payout_status_canceled")); }));
  // The second tap found id 5 in `_cancelling` and sent nothing.
  EXPECT_EQ(server->requestCount("DELETE", "/referral/payouts/5"), 1u);
  EXPECT_EQ(server->requestCount("DELETE", "/referral/payouts/4"), 0u);
  // The balance starts at 25, and the cancelled payout of 12.0 returns to it: 25 + 12 = 37.
  EXPECT_EQ(referral().summary()["balance"], 37.0) << "the amount went back to the balance";
  EXPECT_TRUE(showsText("$37.00")) << "the reload shows the new balance";

  tap(ReferralPage::payoutRowKey(5));  // canceled now: not tappable
  EXPECT_EQ(server->requestCount("DELETE", "/referral/payouts/5"), 1u);

  // A refused cancellation shows the backend's text in the red banner, under the notice,
  // and the list is not loaded again.
  const std::size_t loads = server->requestCount("GET", "/referral/payouts");
  // Queued only now, so that it meets the next request, the cancellation of payout 6, and not one
  // of the earlier loads.
  referral().queueAnswer(refusal(409, "payout_locked", "The payout is being paid"));
  tap(ReferralPage::payoutRowKey(6));
  ASSERT_TRUE(settle([&] { return shows(ReferralPage::kErrorKey); }));
  EXPECT_TRUE(showsText("The payout is being paid"));
  EXPECT_TRUE(shows(ReferralPage::kNoticeKey)) << "the notice stays";
  // The count taken before the tap must not move: `_cancelPayout` returns on a refusal before it
  // reaches `_load`.
  EXPECT_EQ(server->requestCount("GET", "/referral/payouts"), loads);
}

// Takes the payout sheet from the tap to the reloaded page, including both events on the way: the
// click before the sheet opens and the submission after it.
TEST_F(ReferralPageTlsTest, ARequestedPayoutShowsTheNoticeAndTheLowerBalance) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  open();
  ASSERT_TRUE(settle([&] { return loaded(); }));
  tap(ReferralPage::kPayoutKey);
  ASSERT_TRUE(settle([&] { return shows(detail::PayoutSheet::kSubmitKey); }));
  // The fields and the button move while the sheet rises, so typing and tapping wait until it is
  // at rest.
  screen->tester().pumpAndSettle();  // the sheet has risen
  EXPECT_TRUE(screen->logs().containsFragment("referral_payout_requested_click balance_usd=25"));
  // Half of the balance of 25, so 12.5 is left, which the page shows as $12.50 after the reload.
  screen->tester().enterText(find::byKey(key(detail::PayoutSheet::kAmountKey)), "12.5");
  screen->tester().enterText(find::byKey(key(detail::PayoutSheet::kDestinationKey)), "me@pay.test");
  tap(detail::PayoutSheet::kSubmitKey);
  ASSERT_TRUE(settle([&] { return showsText(tr("referral_payout_created")) && showsText("$12.50"); }));
  EXPECT_EQ(server->requestCount("POST", "/referral/payouts"), 1u);
  EXPECT_TRUE(screen->logs().containsFragment("referral_payout_submitted"));
  tap(ReferralPage::tabKey("payouts"));
  // The new payout has id 1, which none of the prepared payouts (4, 5 and 6) uses, so its row can
  // only come from the reload.
  EXPECT_TRUE(shows(ReferralPage::payoutRowKey(1))) << "the new payout is listed after the reload";
}

// Follows the purchase branch of `_spendOnServices`: dialog, location page, then the reload once
// that page is left.
TEST_F(ReferralPageTlsTest, SpendingOffersTheOwnServicesAndBuyingReloadsAfterThePageIsLeft) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  open();
  ASSERT_TRUE(settle([&] { return loaded(); }));
  tap(ReferralPage::kSpendKey);
  // The dialog opens only after the checkout verdict and both service lists are in, so the wait
  // covers all of them.
  ASSERT_TRUE(settle([&] { return shows(ReferralPage::spendChoiceKey("1101")) && shows(ReferralPage::kSpendBuyKey); }));
  for (const char* own : {"1001", "1002", "1003"})
    EXPECT_TRUE(shows(ReferralPage::spendChoiceKey(own))) << own;
  // `_spendOnServices` skips services for which `isGuest()` holds, so this one gets no row.
  EXPECT_FALSE(shows(ReferralPage::spendChoiceKey("1004"))) << "a company service is not the user's to renew";
  EXPECT_TRUE(showsText("VPN #1001"));
  EXPECT_TRUE(screen->logs().containsFragment("referral_spend_click balance_usd=25"));

  // Taken before the purchase page opens, so that a later increase can be put down to the return
  // from it.
  const std::size_t loads = server->requestCount("GET", "/referral");
  tap(ReferralPage::kSpendBuyKey);
  ASSERT_TRUE(settle([&] { return find::byType<ChangeLocationPage>().exists(); }));
  EXPECT_FALSE(shows(ReferralPage::kSpendBuyKey)) << "the dialog closed";
  // Reads the flag from the page's own props: without `spendReferral` the location page would open
  // like an ordinary purchase.
  EXPECT_TRUE(find::byType<ChangeLocationPage>().evaluate().size() == 1 &&
              static_cast<const ChangeLocationPage&>(*find::byType<ChangeLocationPage>().evaluate().at(0)->widget())
                  .props.spendReferral);
  // Leaves without buying. The pop completes the future `_spendOnServices` is waiting on, and that
  // alone must bring the reload.
  ui::Navigator::of(*find::byType<ChangeLocationPage>().evaluate().at(0)).maybePop();
  ASSERT_TRUE(settle([&] {
    return server->requestCount("GET", "/referral") > loads && !find::byType<ChangeLocationPage>().exists();
  }));
}

}  // namespace
}  // namespace korvel::app
