// The assistant's action cards against the test backend's assistant routes: the buttons of a
// pending action and what they do (confirmation and cancellation on the server, a device
// action through the connection controller, screens and orders handed to the panel), the
// check-status notice after a failed confirmation, expired and failed cards, the pay button's
// link rules, the detail lines and labels in the shipped texts, and pictures of the cards in
// English and Arabic.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/features/assistant/cards/tests/zel_card_screen.h"
#include "app/features/assistant/cards/zel_card_labels.h"
#include "app/features/assistant/cards/zel_review_details.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/notice_impression.h"

namespace korvel::app::testing {
namespace {

namespace ui = toolkit::ui;
using Card = ZelActionCard;
using namespace std::chrono_literals;

// Matches a whole text, not a part of one: with "Failed: Not enough balance" on a card, looking
// for "Failed" finds nothing.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---- the detail lines and labels, in the shipped English and Arabic texts

struct DetailCase {
  // Printed when the case fails, because the table runs in one loop and the line number alone does
  // not tell the cases apart.
  const char* name;
  const char* kind;
  json::Json parameters;
  // The complete expected list. An empty one means that no line at all may come out.
  std::vector<std::string> lines;
};

// Lists are compared whole, so an extra, missing or reordered line fails the case. The order
// belongs to the builder, not to the parameters: a renewal amount given before the currency comes
// out after the currency and the term.
TEST(ZelReviewDetailsTest, TheLinesOfEachKindInTheirOrder) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const auto texts = screen_testing::shippedTexts("en");
  // The two location changes show what amount_kind decides. With "renewal_period_price", 4.99
  // becomes "Renewal amount" after the term, and a charge_now of 0 is still printed as "Charged
  // now: 0", so zero does not count as absent. Without it, the amount comes first under its plain
  // label and the same charge_now gives no line.
  const std::vector<DetailCase> cases = {
      {"a number amount is shown as written, a truth label is not", "order_create",
       {{"amount", 12.5}, {"label", true}, {"currency", "EUR"}},
       {"Amount: 12.5", "Currency: EUR"}},
      {"a known payment method is named, an unknown one skipped", "order_create",
       {{"payment_method", "paypal"}, {"destination", "Oslo"}},
       {"Payment method: PayPal", "New location: Oslo"}},
      {"an unknown payment method, lists and objects are skipped", "order_renew",
       {{"payment_method", "cash"}, {"current_location", json::Json::array({"x"})}, {"destination", {{"a", 1}}}},
       {}},
      {"a renewal-priced location change lists currency, term, renewal amount, charge now", "service_change_location",
       {{"amount_kind", "renewal_period_price"}, {"amount", "4.99"}, {"currency", "USD"}, {"term", 1},
        {"period", "months"}, {"charge_now", 0}},
       {"Currency: USD", "Term: 1 month", "Renewal amount: 4.99", "Charged now: 0"}},
      {"a location change priced otherwise keeps its amount first", "service_change_location",
       {{"amount", 3}, {"currency", "USD"}, {"charge_now", 0}},
       {"Amount: 3", "Currency: USD"}},
      {"routes list their four names and nothing of an order", "routes_configure",
       {{"amount", 5}, {"preset_name", "Streaming"}, {"destination_name", "Home"}, {"entry_name", "Paris"},
        {"others_name", "Direct"}},
       {"Preset: Streaming", "Destination: Home", "Entry: Paris", "Everything else: Direct"}},
      {"a term given as text with blanks and a singular period", "order_create",
       {{"term", " 3 "}, {"period", " Year "}},
       {"Term: 3 years"}},
      {"a known protocol", "app_set_protocol", {{"protocol", "wireguard"}, {"amount", 1}}, {"Protocol: WireGuard"}},
      {"an unknown protocol gives nothing at all", "app_set_protocol", {{"protocol", "carrier-pigeon"}}, {}},
  };
  for (const DetailCase& c : cases) {
    EXPECT_EQ(ZelReviewDetails::build(*texts, c.parameters, c.kind), c.lines) << c.name;
  }
}

// A term that cannot be worded gives nullopt, not an empty text or "0 months", so a caller can
// leave the whole line out.
TEST(ZelReviewDetailsTest, NoDurationForATermThatIsNotPositiveOrAPeriodThatIsNoUnit) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const auto texts = screen_testing::shippedTexts("en");
  // Covers zero, a negative, two unknown units, a word for a number, a fraction and a missing
  // term. 1.5 is refused, not rounded to 1 or 2 days.
  const std::vector<json::Json> none = {
      {{"term", 0}, {"period", "month"}},   {{"term", -2}, {"period", "months"}}, {{"term", 2}, {"period", "hour"}},
      {{"term", 2}, {"period", "fortnight"}}, {{"term", "two"}, {"period", "days"}}, {{"term", 1.5}, {"period", "day"}},
      {{"period", "week"}},
  };
  for (const json::Json& parameters : none) {
    EXPECT_EQ(ZelReviewDetails::_duration(*texts, parameters), std::nullopt) << parameters.dump();
  }
  // The wording follows the number, not the spelling of the period: here "weeks" with 2 stays
  // plural, while in the table above "months" with 1 gives "1 month" and "Year" with 3 gives "3
  // years".
  EXPECT_EQ(ZelReviewDetails::_duration(*texts, {{"term", 2}, {"period", "weeks"}}), "2 weeks");
  EXPECT_EQ(ZelReviewDetails::_duration(*texts, {{"term", 1}, {"period", "day"}}), "1 day");
}

// The expected texts are looked up by key instead of written out, so this checks which plural form
// is picked and stays valid when a translation is reworded.
TEST(ZelReviewDetailsTest, ArabicUsesItsZeroTwoFewAndManyForms) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const auto texts = screen_testing::shippedTexts("ar");
  // The form for two is looked up without a count, unlike the few and many forms below, which are
  // given the number.
  EXPECT_EQ(ZelReviewDetails::_duration(*texts, {{"term", 2}, {"period", "years"}}),
            texts->tr("zel_duration.year.two"));
  // 3 is the lowest number that takes the Arabic few form, and 11 below is the lowest that takes
  // the many form, so both sit on the edge of their range.
  EXPECT_EQ(ZelReviewDetails::_duration(*texts, {{"term", 3}, {"period", "days"}}),
            texts->tr("zel_duration.day.few", {{"count", "3"}}));
  EXPECT_EQ(ZelReviewDetails::_duration(*texts, {{"term", 11}, {"period", "weeks"}}),
            texts->tr("zel_duration.week.many", {{"count", "11"}}));
  const auto english = screen_testing::shippedTexts("en");
  EXPECT_EQ(ZelReviewDetails::_duration(*english, {{"term", 2}, {"period", "years"}}), "2 years")
      << "outside Arabic two reads as other";
}

// Builds an action from defaults, with the given fields replacing them key by key. A nested object
// is replaced whole, not merged. The default status is "failed" and the default title empty, so a
// case that gives only a result tests the failure line, and one without a title tests the made-up
// title.
ZelActionPtr made(json::Json fields) {
  json::Json a{{"id", "x"},          {"kind", "order_create"}, {"title", ""}, {"description", ""},
               {"status", "failed"}, {"requires_confirmation", true}, {"parameters", json::Json::object()},
               {"result", nullptr},  {"expires_at", "2030-01-01T00:00:00Z"}};
  for (auto& [k, v] : fields.items()) a[k] = v;
  return ZelAction::fromJson(a);
}

TEST(ZelCardLabelsTest, TitlesStatusLinesAndPayLabels) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const auto texts = screen_testing::shippedTexts("en");
  // With an empty title the card names itself after the protocol's display name: "hysteria"
  // becomes "Hysteria 2" in both title and description.
  const ZelActionPtr untitled = made({{"kind", "app_set_protocol"}, {"parameters", {{"protocol", "hysteria"}}}});
  EXPECT_EQ(zelCardTitle(*texts, *untitled), "Switch to Hysteria 2");
  EXPECT_EQ(zelCardDescription(*texts, *untitled),
            texts->tr("zel_set_protocol_description", {{"protocol", "Hysteria 2"}}));
  // A title sent by the server wins over the one made from the protocol.
  EXPECT_EQ(zelCardTitle(*texts, *made({{"kind", "app_set_protocol"}, {"title", "Use the fast one"},
                                        {"parameters", {{"protocol", "hysteria"}}}})),
            "Use the fast one");
  // A blank title is replaced only where there is a protocol to name; for an order it is passed
  // through unchanged.
  EXPECT_EQ(zelCardTitle(*texts, *made({{"kind", "order_create"}, {"title", " "}})), " ") << "no protocol to name";

  struct StatusCase {
    json::Json fields;
    std::string line;
  };
  // The first three rows keep the default status "failed". The message is shown only with the code
  // assistant_action_rejected, and trimmed: "  Not enough balance \n" gives "Failed: Not enough
  // balance", while blanks alone give "Failed" without a colon. The fourth row is still "pending",
  // but its past expiry makes it read as expired.
  const std::vector<StatusCase> statuses = {
      {{{"result", {{"error_code", "assistant_action_rejected"}, {"message", "  Not enough balance \n"}}}},
       "Failed: Not enough balance"},
      {{{"result", {{"error_code", "assistant_action_rejected"}, {"message", "   "}}}}, "Failed"},
      {{{"result", {{"error_code", "other"}, {"message", "Not enough balance"}}}}, "Failed"},
      {{{"status", "pending"}, {"expires_at", "2000-01-01T00:00:00Z"}}, "Expired"},
      {{{"status", "cancelled"}}, "Cancelled"},
  };
  for (const StatusCase& c : statuses) EXPECT_EQ(zelCardStatusText(*texts, *made(c.fields)), c.line) << c.fields.dump();

  // A known method is named in the label; an unknown one falls back to the bare "Pay" and its raw
  // code is not shown.
  EXPECT_EQ(zelPayLabel(*texts, *made({{"parameters", {{"payment_method", "payssion_sbp_ru"}}}})),
            "Pay with SBP fast payment");
  EXPECT_EQ(zelPayLabel(*texts, *made({{"parameters", {{"payment_method", "cash"}}}})), "Pay");
}

// ---- the cards on the backend's conversation

class ZelActionCardTest : public ::testing::Test {
 protected:
  // Declared before the screen and so destroyed after it: the connection state has to outlast the
  // cards and the controller that use it.
  ScopedConnectionState connection;
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    // Made here and not in a member initialiser, so that the fonts requirement above is handled
    // first.
    s = std::make_unique<ZelCardScreen>("en");
  }
  // The screen's destructor still pumps the widget tester and resets the API, so it runs here,
  // while the connection state is alive.
  void TearDown() override { s.reset(); }
  std::unique_ptr<ZelCardScreen> s;
};

// The order of the first three calls matters in every test of this fixture: add puts the action in
// the backend's history, load fetches that history into the controller, and showCards can only
// find actions that were fetched.
TEST_F(ZelActionCardTest, ConfirmingAServerActionOnTheServerLeavesItDoneWithoutButtons) {
  s->add(s->action("a1", zel_kind::serviceChangeLabel, {{"label", "Work"}}));
  s->load();
  s->showCards({"a1"});
  EXPECT_TRUE(s->enabled(Card::kMainKey, "a1"));
  EXPECT_TRUE(s->enabled(Card::kCancelKey, "a1"));
  EXPECT_TRUE(contains(s->cardTexts("a1"), "Confirm"));
  EXPECT_TRUE(contains(s->cardTexts("a1"), "Name: Work"));

  // Set before the tap, because the delay is read when the request is answered. It keeps the
  // confirmation under way for the checks that follow.
  s->replyDelay = 500ms;
  // Taps through the tester, not through the screen's own tap, which would settle for 10 x 100 ms
  // and so run past the 500 ms reply before the busy state could be seen.
  s->tester().tap(ui::find::byKey(ZelCardScreen::key(Card::kMainKey, "a1")));
  s->tester().pump();
  EXPECT_TRUE(s->zel.busy());
  EXPECT_FALSE(s->enabled(Card::kMainKey, "a1")) << "no second press while the confirmation runs";
  EXPECT_FALSE(s->enabled(Card::kCancelKey, "a1"));
  // One second of virtual time, enough for the delayed reply to arrive and the card to be rebuilt.
  s->settle();

  EXPECT_FALSE(s->shows(Card::kMainKey, "a1"));
  EXPECT_FALSE(s->shows(Card::kCancelKey, "a1"));
  EXPECT_TRUE(contains(s->cardTexts("a1"), "Done"));
  // Read from the backend's own history, so a card that merely changed its looks would not pass.
  EXPECT_EQ(s->routes().history(s->state())[0]["actions"][0]["status"], "completed") << "the server carried it out";
}

TEST_F(ZelActionCardTest, CancellingAsksTheServerAndShowsCancelled) {
  s->add(s->action("a2", zel_kind::serviceReinstall));
  s->load();
  s->showCards({"a2"});
  s->tap(Card::kCancelKey, "a2");
  EXPECT_TRUE(contains(s->cardTexts("a2"), "Cancelled"));
  EXPECT_FALSE(s->shows(Card::kMainKey, "a2"));
  // The backend must have recorded the cancellation too, not just the card.
  EXPECT_EQ(s->routes().history(s->state())[0]["actions"][0]["status"], "cancelled");
}

TEST_F(ZelActionCardTest, AFailedConfirmationOffersToCheckTheStatusWithOneNoticeIdentity) {
  std::vector<NoticeReport> reports;
  // Set before any card is drawn, so that the first notice is caught. The reporter writes to this
  // test's local vector, so the former one is kept to be put back at the end.
  NoticeReports::Reporter before = NoticeReports::setReporter([&](const NoticeReport& r) { reports.push_back(r); });
  s->add(s->action("a3", zel_kind::routesConfigure, {{"preset_name", "Games"}}));
  s->add(s->action("a4", zel_kind::serviceChangeLabel));
  s->load();
  s->showCards({"a3", "a4"});
  // One 503 answer for the confirmation of a3. After such an answer the app cannot know whether
  // the server carried the action out.
  s->routes().queue("confirm", {503, json::Json::object()});
  s->tap(Card::kMainKey, "a3");

  // Because the outcome is unknown, the card offers to ask for the status in place of a second
  // confirmation, which could run the action twice.
  EXPECT_TRUE(s->shows(Card::kCheckStatusKey, "a3"));
  EXPECT_FALSE(s->shows(Card::kMainKey, "a3")) << "not confirmed again blindly";
  // The uncertainty belongs to one action; the other card keeps its button.
  EXPECT_TRUE(s->shows(Card::kMainKey, "a4"));
  // showCards builds a new navigator and with it new cards, so the identity can only stay the same
  // if it is held in noticeIds, outside the widgets.
  const int identity = s->noticeIds.identityFor("a3");
  s->showCards({"a3", "a4"});
  EXPECT_EQ(s->noticeIds.identityFor("a3"), identity) << "later builds keep the card's identity";
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().reason, "zel_action_uncertain");
  EXPECT_EQ(reports.back().severity, "warning");
  // The notice may be reported more than once, but each report must carry the same identity so
  // that they count as one notice.
  for (const NoticeReport& r : reports) EXPECT_EQ(r.identity, reports.front().identity) << "one notice of the card";
  NoticeReports::setReporter(before);
}

TEST_F(ZelActionCardTest, APendingActionLosesItsButtonsWhenItsExpiryPassesLikeAnExpiredOne) {
  json::Json late = s->action("a5", zel_kind::orderCreate);
  // Replaces the default expiry of one hour. The time comes from the tester's virtual clock. load
  // uses 1 s and showCards 0.3 s of it, so an expiry 2 s ahead is still to come when the button is
  // first checked.
  late["expires_at"] = time::formatIso8601(s->tester().clock().wallNow() + 2s);
  s->add(late);
  s->add(s->action("a6", zel_kind::orderRenew, json::Json::object(), "expired"));
  s->load();
  s->showCards({"a5", "a6"});
  EXPECT_TRUE(s->shows(Card::kMainKey, "a5"));
  // Passes the expiry without loading again: the card has to notice it by itself, while a6 already
  // came from the server as "expired". Both must end up looking the same.
  s->tester().pump(3s);
  for (const char* id : {"a5", "a6"}) {
    EXPECT_FALSE(s->shows(Card::kMainKey, id)) << id;
    EXPECT_FALSE(s->shows(Card::kCancelKey, id)) << id;
    EXPECT_TRUE(contains(s->cardTexts(id), "Expired")) << id;
  }
}

TEST_F(ZelActionCardTest, FailedDeviceCardsOfferRetryAndHelpWhereTheyFit) {
  s->add(s->action("c1", zel_kind::appVpnConnect, json::Json::object(), "failed"));
  s->add(s->action("d1", zel_kind::appVpnDisconnect, json::Json::object(), "failed"));
  // The blank title is deliberate: an empty one would be filled in as "Do p1", while a blank
  // reaches the card, which then names itself after the protocol.
  s->add(s->action("p1", zel_kind::appSetProtocol, {{"protocol", "wireguard"}}, "failed", " "));
  s->add(s->action("o1", zel_kind::orderCreate, json::Json::object(), "failed"));
  s->load();
  s->showCards({"c1", "d1", "p1", "o1"});
  EXPECT_TRUE(s->enabled(Card::kRetryKey, "c1"));
  EXPECT_TRUE(s->enabled(Card::kHelpKey, "c1"));
  EXPECT_TRUE(s->enabled(Card::kRetryKey, "d1"));
  EXPECT_FALSE(s->shows(Card::kHelpKey, "d1")) << "no help for a disconnect";
  EXPECT_TRUE(s->enabled(Card::kHelpKey, "p1"));
  EXPECT_TRUE(contains(s->cardTexts("p1"), "Switch to WireGuard"));
  EXPECT_FALSE(s->shows(Card::kRetryKey, "o1")) << "a server action is not retried from its card";
  EXPECT_TRUE(contains(s->cardTexts("o1"), "Failed"));

  s->tap(Card::kHelpKey, "c1");
  EXPECT_EQ(s->helpRequests, 1);
  // The flag is copied into the card's props when they are made, so it takes effect only with the
  // next showCards.
  s->checkingConnection = true;
  s->showCards({"c1", "d1", "p1", "o1"});
  EXPECT_FALSE(s->enabled(Card::kHelpKey, "c1")) << "while the help request is prepared";
  EXPECT_TRUE(s->enabled(Card::kRetryKey, "c1"));
}

TEST_F(ZelActionCardTest, ADeviceActionAndItsRetryRunThroughTheControllerAndReportTheirOutcome) {
  // No tunnel can come up here: the connect fails, its card offers retry, the server hears it.
  s->add(s->action("c2", zel_kind::appVpnConnect, {{"service_id", "svc-none"}}));
  s->load();
  s->showCards({"c2"});
  EXPECT_TRUE(contains(s->cardTexts("c2"), "Connect"));
  // The screen's action helper sets requires_confirmation to false for device kinds, so there is
  // nothing to cancel.
  EXPECT_FALSE(s->shows(Card::kCancelKey, "c2")) << "a device action needs no confirmation";
  s->tap(Card::kMainKey, "c2");
  // 50 steps of 100 ms give the connection attempt five virtual seconds to fail, where the default
  // settle gives one.
  s->settle(50);
  EXPECT_EQ(s->zel.shownAction(s->loaded("c2"))->status, "failed");
  EXPECT_TRUE(s->shows(Card::kRetryKey, "c2"));
  // onDeviceDone reports success only; a failed connect must not call it.
  EXPECT_EQ(s->devicesDone, 0);
  // Has the controller send the outcomes it holds before the backend's received bodies are read.
  s->zel.flushLocalResults().ignore();
  s->settle();
  const json::Json results = s->routes().bodies("result");
  ASSERT_EQ(results.size(), 1u) << results.dump();
  // Compared as a whole, so the report may carry nothing beyond the status and the error code.
  EXPECT_EQ(results[0], (json::Json{{"id", "c2"},
                                    {"body", {{"status", "failed"}, {"error_code", "zel_vpn_action_failed"}}}}));

  // "retry" runs the same device action again and tells the server again.
  s->tap(Card::kRetryKey, "c2");
  s->settle(50);
  s->zel.flushLocalResults().ignore();
  s->settle();
  // The count includes the first report: the retry must send its own, even though the outcome is
  // the same as before.
  EXPECT_EQ(s->routes().bodies("result").size(), 2u);
  EXPECT_TRUE(s->shows(Card::kRetryKey, "c2"));
}

TEST_F(ZelActionCardTest, ScreensAndOrdersGoToThePanelsFlows) {
  s->add(s->action("s1", zel_kind::appOpenScreen, {{"screen", "support"}}));
  s->add(s->action("b1", zel_kind::orderCreate, {{"amount", 9}}));
  s->load();
  s->showCards({"s1", "b1"});
  EXPECT_TRUE(contains(s->cardTexts("s1"), "Open"));
  s->tap(Card::kMainKey, "s1");
  s->tap(Card::kMainKey, "b1");
  EXPECT_EQ(s->opened, std::vector<std::string>({"s1"}));
  EXPECT_EQ(s->checkouts, std::vector<std::string>({"b1"}));
  // Index 1 because add gives each action a message of its own and b1 was added second. Pressing
  // its button only hands the order to the panel, so nothing has been confirmed on the server.
  EXPECT_EQ(s->routes().history(s->state())[1]["actions"][0]["status"], "pending") << "the checkout flow confirms it";
}

TEST_F(ZelActionCardTest, ThePayButtonNeedsASafeHttpsLinkAndNoOpenPaymentWindow) {
  struct LinkCase {
    const char* id;
    const char* url;
    bool shown;
  };
  // Only l1 passes. l2 carries a user name and password, l3 has no host, and l4 is not https.
  const std::vector<LinkCase> links = {{"l1", "https://pay.korvelvpn.test/o/1", true},
                                       {"l2", "https://user:pw@pay.korvelvpn.test/o/1", false},
                                       {"l3", "https:///o/1", false},
                                       {"l4", "http://pay.korvelvpn.test/o/1", false}};
  std::vector<std::string> ids;
  for (const LinkCase& c : links) {
    json::Json a = s->action(c.id, zel_kind::orderCreate, {{"payment_method", "paypal"}}, "completed");
    // Replaces the null result of the action helper; this must happen before add, which puts the
    // action in the backend's history.
    a["result"] = {{"payment_url", c.url}};
    s->add(a);
    ids.push_back(c.id);
  }
  s->load();
  s->showCards(ids);
  for (const LinkCase& c : links) EXPECT_EQ(s->shows(Card::kPayKey, c.id), c.shown) << c.url;
  EXPECT_TRUE(contains(s->cardTexts("l1"), "Pay with PayPal"));
  s->tap(Card::kPayKey, "l1");
  // The panel receives the link unchanged, and just once for the one tap.
  EXPECT_EQ(s->paid, std::vector<std::string>({"https://pay.korvelvpn.test/o/1"}));
  // As with the other flags, the cards have to be shown again to see it.
  s->paying = true;
  s->showCards(ids);
  EXPECT_FALSE(s->enabled(Card::kPayKey, "l1"));
}

TEST(ZelMessageBubbleTest, TheUsersMessageSitsOnTheTrailingSideAndTheCardsFollowInTheirOrder) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const char* language : {"en", "ar"}) {
    // A fresh connection state and screen for each language, with the state declared first so that
    // it outlives the screen.
    ScopedConnectionState connection;
    ZelCardScreen s(language);
    s.routes().addMessage(s.state(),
                          {{"id", "u1"}, {"role", "user"}, {"text", "Hi"}, {"actions", json::Json::array()}});
    // Both actions sit in one message, so their cards must follow that message's bubble in the
    // order of the list.
    s.routes().addMessage(s.state(), ZelCardScreen::message("z1", {s.action("first", zel_kind::appOpenScreen,
                                                                            {{"screen", "support"}}),
                                                                   s.action("second", zel_kind::serviceReinstall)}));
    s.load();
    s.showMessages();
    const ui::Rect user = s.tester().getRect(ui::find::byKey(ui::ValueKey<std::string>::make("zel_bubble_u1")));
    const ui::Rect reply = s.tester().getRect(ui::find::byKey(ui::ValueKey<std::string>::make("zel_bubble_z1")));
    const bool rtl = std::string(language) == "ar";
    // The trailing side is the right in English and the left in Arabic, so the user's centre must
    // lie further right than the reply's in English and must not in Arabic.
    EXPECT_EQ(user.center().dx > reply.center().dx, !rtl) << language << ": the user's bubble is at the trailing side";
    const ui::Rect first = s.tester().getRect(ui::find::byKey(ZelCardScreen::key(Card::kCardKey, "first")));
    const ui::Rect second = s.tester().getRect(ui::find::byKey(ZelCardScreen::key(Card::kCardKey, "second")));
    // Reply, first card and second card go from top to bottom; they may touch but not overlap.
    EXPECT_LE(reply.bottom, first.top);
    EXPECT_LE(first.bottom, second.top);
    s.screen.screenshot("zel_message_bubbles");
  }
}

// ---- pictures

TEST(ZelActionCardPictures, CardsInSeveralStatesInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const char* language : {"en", "ar"}) {
    ZelCardScreen s(language);
    s.add(s.action("pending", zel_kind::serviceChangeLocation,
                   {{"amount_kind", "renewal_period_price"}, {"amount", "4.99"}, {"currency", "USD"}, {"term", 3},
                    {"period", "months"}, {"charge_now", 0}, {"current_location", "Paris"}, {"destination", "Oslo"}},
                   "pending", "Move the service to Oslo"));
    // The blank title lets the picture show the title made from the protocol.
    s.add(s.action("protocol", zel_kind::appSetProtocol, {{"protocol", "wireguard"}}, "pending", " "));
    json::Json paid = s.action("paid", zel_kind::orderCreate, {{"payment_method", "stripe_card"}, {"amount", 12.5}},
                               "completed", "New VPN in Tokyo");
    paid["result"] = {{"payment_url", "https://pay.korvelvpn.test/o/7"}};
    s.add(paid);
    json::Json rejected = s.action("rejected", zel_kind::serviceChangeLabel, {{"label", "Work"}}, "failed",
                                   "Rename the service");
    // Gives the failed card a reason to show, with blanks around it that are trimmed.
    rejected["result"] = {{"error_code", "assistant_action_rejected"}, {"message", " The name is taken "}};
    s.add(rejected);
    s.add(s.action("connect", zel_kind::appVpnConnect, json::Json::object(), "failed", "Connect the VPN"));
    s.add(s.action("uncertain", zel_kind::routesConfigure, {{"preset_name", "Streaming"}}, "pending", "Set up routes"));
    s.load();
    // Queued after loading and used up by the confirmation started next, which leaves this action
    // in its uncertain state for the second picture.
    s.routes().queue("confirm", {503, json::Json::object()});
    // Confirmed through the controller directly, since no card is on the screen yet to be tapped.
    s.zel.act(s.loaded("uncertain")).future().ignore();
    s.settle();
    // The controller keeps the state of the actions, so the cards can be shown in two groups
    // without loading again.
    s.showCards({"pending", "protocol", "paid"});
    s.screen.screenshot("zel_action_cards_a");
    s.showCards({"rejected", "connect", "uncertain"});
    s.screen.screenshot("zel_action_cards_b");
    s.screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app::testing
