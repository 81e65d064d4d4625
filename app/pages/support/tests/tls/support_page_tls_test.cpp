// The support page against the local backend's support desk over real TLS, in the
// program's look (English and Arabic): a message is checked, sent and answered with its
// ticket, a retry keeps its request id, the ticket cards reply and resolve, a missing desk
// offers the outside channels, the list refreshes only while the page is on top, and an
// account change starts the page over without applying a late result. The backend answers
// in real time; the page's timers run on the tester's virtual clock. Screenshots go to
// test_output/screens.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/support/support_page.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/support/support_channels.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/support/support_ticket_card.h"
#include "lib/json/reader.h"
#include "lib/text/percent_encoding.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/support_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace ui = toolkit::ui;
namespace find = ui::find;
using backend::RouteFault;
using backend::SupportRoutes;
using Card = SupportTicketCard;
using json::Json;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Drives the real page through its widgets and compares three things: what is on screen, which
// requests the backend received, and what the page logged. A test calls open, acts through tap,
// type or sendMessage, and waits with settle or quiet before it checks, because answers come in
// over a real network. Faults set on the server and direct changes to the desk decide how the next
// request ends. The page's own timers move only by the durations given to pump, including the few
// frames settle adds, so the tests about refreshing count those durations.
constexpr const char* kTickets = "/support/tickets";

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Replaces the platform's launcher so that a test can read the exact URL the page built. The URL
// is recorded before the answer is given, so a launch that reports false still shows up in opened.
class RecordingLauncher final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(answer);
  }
  std::vector<std::string> opened;
  bool answer = true;
};

class SupportPageTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // When the base class leaves the test inactive, nothing below is set up; TearDown checks the
    // same flag and so never touches a server or screen that was not prepared.
    if (!active) return;
    KorvelOutboundLinks::setContext({.launcher = &launcher});
    // Fixed channel addresses let the tests compare whole mailto and bot links instead of parts of
    // them.
    supportChannelSettings() = {.email = "help@korvel.test", .botLink = "https://t.me/korvel_help_test_bot"};
  }
  void TearDown() override {
    if (active) {
      // The order matters: the screen closes while the link context still points at the launcher,
      // the context is reset before that member is destroyed, and the base class goes last because
      // the steps before it use the server.
      server->clearFaults();
      close();
      KorvelOutboundLinks::setContext({});
      supportChannelSettings() = {};
      retired.clear();
    }
    SignedInTlsTest::TearDown();
  }

  // The desk's own state, which the SupportRoutes helpers read and change directly. The page
  // learns of such a change only with its next list load.
  backend::ServiceApiState& desk() { return server->serviceApi().state(); }

  // The page pushed over a first route, as the settings push it.
  void open(const ScreenLook& look, SupportPageProps props = {}) {
    // Lets a test open the page several times, as the loops over the looks do. The old tree must
    // be gone first, because the new one uses the same navigatorKey.
    close();
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 1800});
    // The first route is an empty box, so the texts and keys that says and shows find do not come
    // from a page underneath.
    screen->showBare(ui::SnackBarMessenger::create(
        {.child = ui::Navigator::create(
             {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})}));
    closed = navigator().push(MyNavigator::rightRoute(SupportPage::kRouteName, SupportPage::create(std::move(props))));
    // An immediately true condition still runs settle's closing frames, which carry the route
    // transition; quiet then waits for the requests the page makes on opening.
    settle([] { return true; });
    quiet();
  }
  void close() {
    if (!screen) return;
    // Pumping an empty box takes the page out of the tree while its tester still works. The move
    // leaves screen null, so a second close returns at once, and tester() may not be used again
    // before the next open.
    tester().pumpWidget(ui::SizedBox::create({}));
    tester().idle();
    retired.push_back(std::move(screen));
  }
  // Runs the page's loop and the network together until done (a safety bound, not a
  // timing), then lets the frames settle.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // The pumps inside the wait carry no duration, so however long the backend takes, waiting for
    // it does not make the page's timers due.
    const bool reached = pumpUntil(done, limit, [&] {
      tester().pump();
      tester().idle();
    });
    // These frames run whether or not the condition was met and move the page's clock by 6 x 50 =
    // 300 ms per call. A test that must stay short of a timer has to count them.
    for (int i = 0; i < 6; ++i) tester().pump(std::chrono::milliseconds(50));
    return reached;
  }
  // Waits until every request the page has sent so far was answered and applied.
  void quiet() {
    // The condition is never true, so each round lasts the full 400 ms. With 5 requests before and
    // 6 after, another round runs; with 6 and 6 it ends. Every round also adds settle's 300 ms to
    // the page's clock.
    const std::size_t before = server->requests().size();
    settle([&] { return false; }, std::chrono::milliseconds(400));
    if (server->requests().size() != before) quiet();
  }

  ui::WidgetTester& tester() { return screen->tester(); }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }
  // Reads the texts of the open screen, so one expectation serves both the English and the Arabic
  // look.
  std::string tr(const char* k, const toolkit::l10n::Args& args = {}) { return screen->texts()->tr(k, args); }
  bool shows(const std::string& k) { return find::byKey(key(k)).exists(); }
  bool says(const std::string& text) { return find::text(text).exists(); }
  void tap(const std::string& k) {
    // Exactly one match is required, so this helper cannot press a channel button while the
    // outcome box shows a second row of them. A failed assertion leaves only the helper; the test
    // itself goes on.
    ASSERT_EQ(find::byKey(key(k)).count(), 1u) << k;
    tester().tap(find::byKey(key(k)));
    tester().pump();
  }
  void type(const std::string& k, const std::string& text) {
    // The key sits on the outer field, so the text goes to the editable part found below it. It
    // replaces what was there: a message typed after an earlier one is sent alone.
    tester().enterText(find::descendant(find::byKey(key(k)), find::byType<ui::EditableText>()), text);
    tester().pump();
  }
  std::size_t posts(const std::string& route) { return server->requestCount("POST", route); }
  Json lastBody(const std::string& route) {
    const std::vector<backend::ReceivedRequest> seen = server->requests();
    // Walks from the newest request back, so after a retry it returns the retry's body. No
    // matching request and an unreadable body both give a default Json.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->method == "POST" && it->route == route) return json::readBounded(it->body, 64 * 1024).value_or(Json());
    }
    return Json();
  }
  // Sends the form's message and waits for its outcome box.
  void sendMessage(const std::string& text) {
    type(SupportPage::kMessageKey, text);
    tap(SupportPage::kSendKey);
    // The send button is replaced by a progress line while a send runs. Asking for the box and the
    // button together therefore means the send has ended, even if a box from an earlier send was
    // on screen.
    ASSERT_TRUE(settle([&] { return shows(SupportPage::kOutcomeKey) && shows(SupportPage::kSendKey); }));
    quiet();
  }
  std::string onlyTicket() {
    // Relies on a fresh desk giving its first ticket this number. Without such a ticket the result
    // is an empty string, which callers can assert on.
    auto t = SupportRoutes::ticket(desk(), "S4000001");
    return t ? (*t)["number"].get<std::string>() : "";
  }
  void shot(const std::string& name) {
    screen->waitForImages();
    screen->screenshot(name);
  }

  // Declared before the screens, so it is destroyed after them, and a page still held there does
  // not outlive the launcher it was given.
  RecordingLauncher launcher;
  std::unique_ptr<AppScreen> screen;
  std::vector<std::unique_ptr<AppScreen>> retired;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::any> closed;
};

TEST_F(SupportPageTlsTest, AMessageBecomesATicketThatIsAnsweredAndMarkedNew) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    // Both looks run against one server. Without the reset the second message would join the first
    // look's open ticket instead of creating one, and the expected "sent" text would not appear.
    // The temporary lock is held until the end of this statement.
    server->serviceApi().state().module(backend::lockState(desk()), "support") = Json::object();
    server->clearRequests();
    open(look, {.source = SupportSource::appZel, .category = SupportCategory::billing});
    EXPECT_TRUE(says(tr("support_no_tickets")));

    // Too short, even with blanks around it: an error and no request; typing hides it.
    type(SupportPage::kMessageKey, "  ok  ");
    tap(SupportPage::kSendKey);
    settle([] { return true; });
    EXPECT_TRUE(says(tr("support_message_empty")));
    EXPECT_EQ(posts(kTickets), 0u);
    // Trimmed, this has 3 characters, just enough for kMinMessageChars, while the text before had
    // 2. The error has to go with the edit itself, before another send.
    type(SupportPage::kMessageKey, "  ok?");
    EXPECT_FALSE(says(tr("support_message_empty")));

    sendMessage("  I was charged twice this month  ");
    const std::string number = onlyTicket();
    ASSERT_FALSE(number.empty());
    EXPECT_TRUE(
        says(tr("support_sent_email", {{"number", number}, {"hours", "24"}, {"email", SupportRoutes::kMaskedEmail}})));
    const Json sent = lastBody(kTickets);
    EXPECT_EQ(sent["message"], "I was charged twice this month");
    EXPECT_EQ(sent["category"], "billing");
    EXPECT_EQ(sent["source"], "app_zel");
    ASSERT_TRUE(shows(SupportPage::ticketKey(number))) << "the list loads after a sent message";
    EXPECT_TRUE(says(tr("support_new_open_hint", {{"number", number}})));
    EXPECT_TRUE(says(tr("support_status_waiting")));
    EXPECT_TRUE(screen->logs().containsFragment("support_message_sent"));

    // Support answers. A refresh that fails keeps the list under its failure line and does
    // not move the comparison base; the next good load marks the ticket.
    ASSERT_TRUE(SupportRoutes::addSupportReply(desk(), number, "We refunded the second payment.", true));
    // The fault is spent on one load, so the refresh after it reaches the desk and brings the
    // reply.
    server->setFault("GET", kTickets, RouteFault{.status = 500, .times = 1});
    tap(SupportPage::kRefreshKey);
    ASSERT_TRUE(settle([&] { return says(tr("support_tickets_failed")); }));
    EXPECT_TRUE(shows(SupportPage::ticketKey(number)));
    EXPECT_FALSE(says(tr("support_new_reply")));
    // The refresh button has no handler while a list load runs. Without this wait the next tap
    // could fall into that time and do nothing.
    quiet();
    tap(SupportPage::kRefreshKey);
    ASSERT_TRUE(settle([&] { return says(tr("support_new_reply")); }));
    EXPECT_FALSE(says(tr("support_tickets_failed")));
    EXPECT_TRUE(says(tr("support_status_answered")));
    EXPECT_TRUE(says(tr("support_answered_hint")));
    EXPECT_TRUE(says("We refunded the second payment."));
    EXPECT_TRUE(says(tr("support_reply_attachment")));
    EXPECT_TRUE(shows(Card::resolveKey(number)));
    shot("support_page_tickets");

    tap(Card::replyOpenKey(number));
    type(Card::replyFieldKey(number), "Thank you, and what about next month?");
    tester().pump();
    shot("support_page_ticket_card");
    screen->expectCleanAssets();
  }
}

TEST_F(SupportPageTlsTest, ARetryKeepsItsRequestIdAndAMissingDeskOffersTheChannels) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  server->setFault("POST", kTickets, RouteFault{.status = 500});
  open({"en", 1});
  sendMessage("No pages open while connected");
  EXPECT_TRUE(says(tr("support_failed")));
  const std::string firstId = lastBody(kTickets)["request_id"].get<std::string>();
  type(SupportPage::kMessageKey, "No pages open while connected, on any server");
  tap(SupportPage::kSendKey);
  // The failure text is still on screen from the first attempt, so it cannot tell when the second
  // one ran; the request count can.
  ASSERT_TRUE(settle([&] { return posts(kTickets) == 2; }));
  quiet();
  EXPECT_EQ(lastBody(kTickets)["request_id"], firstId) << "the same message, changed or not, keeps its id";

  server->setFault("POST", kTickets, RouteFault{.status = 429, .refusalCode = "rate_limited"});
  tap(SupportPage::kSendKey);
  ASSERT_TRUE(settle([&] { return says(tr("support_rate_limited")); }));
  quiet();

  server->clearFaults();
  tap(SupportPage::kSendKey);
  ASSERT_TRUE(settle([&] {
    return says(
        tr("support_sent_email", {{"number", onlyTicket()}, {"hours", "24"}, {"email", SupportRoutes::kMaskedEmail}}));
  }));
  quiet();
  // The fourth request with this id: two answered with 500, one with 429, and this one accepted. A
  // refusal of either kind must not start a new id, or a retry would look like a second message.
  EXPECT_EQ(lastBody(kTickets)["request_id"], firstId);
  sendMessage("And one more question");
  EXPECT_NE(lastBody(kTickets)["request_id"], firstId) << "after a sent message the next one is new";
  // The first ticket is still open, so the desk adds this message to it and the page says so
  // instead of announcing a new ticket.
  EXPECT_TRUE(says(tr("support_appended", {{"number", onlyTicket()}, {"hours", "24"}})));

  // No desk at this address: the message goes out through the channels.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    server->setFault("POST", kTickets, RouteFault{.status = 404});
    server->setFault("GET", kTickets, RouteFault{.status = 404});
    open(look, {.text = "Slow in the evening", .category = SupportCategory::connection});
    // A 404 for the list appears as "no tickets", without an error line: the view keeps its
    // failure text for SupportOutcome::failed.
    EXPECT_TRUE(says(tr("support_no_tickets")));
    tap(SupportPage::kSendKey);
    ASSERT_TRUE(settle([&] { return says(tr("support_unavailable")); }));
    EXPECT_EQ(find::byKey(key(SupportPage::kEmailKey)).count(), 2u) << "the outcome box has its own channel row";
    shot("support_page_channels");
    screen->expectCleanAssets();
  }
}

TEST_F(SupportPageTlsTest, TheChannelsCarryTheMessageAndSayWhenTheyCannotOpen) {
  open({"en", 1}, {.text = "Payment failed", .category = SupportCategory::billing});
  tester().tap(find::byKey(key(SupportPage::kEmailKey)));
  ASSERT_TRUE(settle([&] { return launcher.opened.size() == 1; }));
  const std::string body = tr("support_category_billing") + ": Payment failed\n\nKorvelVPN (windows)";
  // Subject and body are encoded separately, so blanks, the colon and the line breaks in the
  // message cannot break the link apart.
  EXPECT_EQ(launcher.opened[0], "mailto:help@korvel.test?subject=" + text::percentEncodeComponent(tr("support_title")) +
                                    "&body=" + text::percentEncodeComponent(body));
  EXPECT_TRUE(screen->logs().containsFragment("support_fallback_opened"));

  // Signed out: no form, and the channels still work with the prefilled text.
  MyAPI::_clearTokensForAccountChange();
  // The closing frames leave room for the empty frame of the departed account and for the reset
  // that is queued to run after it.
  settle([] { return true; });
  EXPECT_TRUE(shows(SupportPage::kSignInKey));
  EXPECT_FALSE(shows(SupportPage::kSendKey));
  launcher.answer = false;
  tap(SupportPage::kTelegramKey);
  ASSERT_TRUE(settle([&] { return says(tr("unexpected_error")); }));
  EXPECT_EQ(launcher.opened.back(),
            "https://t.me/korvel_help_test_bot?text=" +
                text::percentEncodeComponent(tr("support_category_billing") + ": \n\nKorvelVPN (windows)"))
      << "the reset emptied the message; the category stays";
}

TEST_F(SupportPageTlsTest, RepliesAndResolvesShowTheirOutcomeOnTheirCard) {
  open({"en", 1});
  sendMessage("First problem with the tunnel");
  const std::string first = onlyTicket();
  SupportRoutes::seedTicket(desk(), {{"number", "S5000002"},
                                     {"state", "closed"},
                                     {"closed_reason", "resolved"},
                                     {"status", "resolved"},
                                     {"category", "account"},
                                     {"created_at", "2025-01-01T10:00:00Z"},
                                     {"messages", Json::array({Json{{"text", "Old question"}}})},
                                     {"replies", Json::array()}});
  // The ticket was put into the desk behind the page's back, so only a reload can show it.
  tap(SupportPage::kRefreshKey);
  ASSERT_TRUE(settle([&] { return shows(SupportPage::ticketKey("S5000002")); }));
  EXPECT_TRUE(says(tr("support_resolved_by_support")));
  EXPECT_FALSE(shows(Card::resolveKey("S5000002")));

  // A reply box moves to the ticket whose box opens, empty.
  tap(Card::replyOpenKey(first));
  type(Card::replyFieldKey(first), "draft");
  tap(Card::replyOpenKey("S5000002"));
  EXPECT_FALSE(shows(Card::replyFieldKey(first)));
  // All cards share one reply controller. If the move did not empty it, the draft for the first
  // ticket would appear under the second and could be sent there.
  EXPECT_EQ(tester()
                .widget<ui::EditableText>(find::descendant(find::byKey(key(Card::replyFieldKey("S5000002"))),
                                                           find::byType<ui::EditableText>()))
                .props.controller->text(),
            "");
  type(Card::replyFieldKey("S5000002"), "It is back again");
  const std::string replyRoute = "/support/tickets/S5000002/reply";
  server->setFault("POST", replyRoute, RouteFault{.status = 500, .times = 1});
  tap(Card::replySendKey("S5000002"));
  ASSERT_TRUE(settle([&] { return says(tr("support_failed")); }));
  quiet();
  EXPECT_TRUE(shows(Card::replyFieldKey("S5000002"))) << "the box stays with its text";
  // Taken before the retry, because lastBody returns the newest request and would give the second
  // attempt afterwards.
  const Json firstTry = lastBody(replyRoute);
  tap(Card::replySendKey("S5000002"));
  ASSERT_TRUE(settle([&] { return says(tr("support_reply_reopened", {{"number", "S5000002"}})); }));
  EXPECT_EQ(lastBody(replyRoute)["request_id"], firstTry["request_id"]) << "a retry sends the same request id";
  EXPECT_EQ(lastBody(replyRoute)["message"], "It is back again");
  quiet();
  EXPECT_FALSE(shows(Card::replyFieldKey("S5000002"))) << "a sent reply closes its box";

  // Busy, then resolved while the desk still lists the ticket open for two loads.
  SupportRoutes::setResolveBusy(desk(), true);
  tap(Card::resolveKey(first));
  ASSERT_TRUE(settle([&] { return says(tr("support_resolve_busy")); }));
  SupportRoutes::setResolveBusy(desk(), false);
  // With a lag of 2, the loads numbered lists + 1 and lists + 2 still report the ticket open; the
  // manual refresh at the end is the third and the first to show it resolved.
  SupportRoutes::setResolveLag(desk(), 2);
  const std::size_t lists = server->requestCount("GET", kTickets);
  tap(Card::resolveKey(first));
  // Short of the recheck's wait on the page's clock: the first reload is applied.
  ASSERT_TRUE(settle([&] { return server->requestCount("GET", kTickets) == lists + 1; }));
  // Only settle's 300 ms have passed on the page's clock here. A quiet before this check would add
  // more and could bring the recheck forward.
  EXPECT_TRUE(shows(Card::resolvingKey(first))) << "the reloaded list still shows it open";
  // Moves the page's clock past the recheck's wait, which triggers the second load without a tap.
  tester().pump(std::chrono::seconds(2));
  ASSERT_TRUE(settle([&] { return server->requestCount("GET", kTickets) == lists + 2; }));
  quiet();
  EXPECT_FALSE(shows(Card::resolvingKey(first))) << "one more load, then the mark goes whatever it shows";
  tap(SupportPage::kRefreshKey);
  ASSERT_TRUE(settle([&] { return says(tr("support_resolved_by_you")); }));
  EXPECT_FALSE(shows(Card::resolveKey(first)));
}

TEST_F(SupportPageTlsTest, TheListRefreshesOnlyOnTopAndAnAccountChangeStartsOver) {
  open({"en", 1});
  quiet();
  std::size_t lists = server->requestCount("GET", kTickets);
  tester().pump(std::chrono::seconds(30));
  ASSERT_TRUE(settle([&] { return server->requestCount("GET", kTickets) == lists + 1; }));
  quiet();

  navigator().push(MyNavigator::rightRoute("Over", ui::SizedBox::expand())).ignore();
  settle([] { return true; });
  lists = server->requestCount("GET", kTickets);
  // At the 30-second pace seen above, 65 seconds would hold two refreshes, so an unchanged count
  // shows that the timer really is held back.
  tester().pump(std::chrono::seconds(65));
  quiet();
  EXPECT_EQ(server->requestCount("GET", kTickets), lists) << "covered: no refresh";
  navigator().pop();
  settle([] { return true; });
  EXPECT_EQ(server->requestCount("GET", kTickets), lists) << "closing the cover does not reload by itself";

  // In the background nothing refreshes; back in the foreground the list loads at once.
  tester().binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::hidden);
  tester().pump(std::chrono::seconds(65));
  quiet();
  EXPECT_EQ(server->requestCount("GET", kTickets), lists) << "in the background: no refresh";
  tester().binding().handleAppLifecycleStateChanged(ui::AppLifecycleState::resumed);
  ASSERT_TRUE(settle([&] { return server->requestCount("GET", kTickets) == lists + 1; }));
  quiet();

  // A sign-out while a send runs: the late result is dropped, the page shows the
  // signed-out view, and a sign-in loads the list again.
  server->setFault("POST", kTickets, RouteFault{.delay = std::chrono::milliseconds(500)});
  type(SupportPage::kMessageKey, "Will be dropped");
  // Drops earlier log lines, so the check for a missing event below speaks of this send only.
  screen->logs().clear();
  tap(SupportPage::kSendKey);
  // Waits until the backend has the request but, with the 500 ms delay, has not yet answered it.
  // The sign-out then falls into the middle of the send.
  ASSERT_TRUE(settle([&] { return posts(kTickets) == 1; }));
  MyAPI::_clearTokensForAccountChange();
  // 1200 ms of real time outlast the 500 ms delay, so the late answer has arrived before the
  // checks. A shorter wait would pass without testing anything.
  settle([&] { return false; }, std::chrono::milliseconds(1200));
  EXPECT_TRUE(shows(SupportPage::kSignInKey));
  EXPECT_FALSE(shows(SupportPage::kOutcomeKey));
  EXPECT_FALSE(screen->logs().containsFragment("support_message_sent")) << "no event for the account that left";
  lists = server->requestCount("GET", kTickets);
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  // One load and no more is expected for the new account, and the form comes back without an
  // outcome from the one before.
  ASSERT_TRUE(settle([&] { return server->requestCount("GET", kTickets) == lists + 1; }));
  EXPECT_TRUE(shows(SupportPage::kSendKey));
  EXPECT_FALSE(shows(SupportPage::kOutcomeKey));
}

}  // namespace
}  // namespace korvel::app
