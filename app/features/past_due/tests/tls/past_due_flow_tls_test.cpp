// The past-due prompt after a refresh of the home screen's services, against the local HTTPS
// backend over real TLS: which service the sheet shows, the once-per-owner rule, the 30-minute
// re-evaluation, the 24-hour dismissal that survives a restart, a covered home page, and each
// remedy: the rebind link opened in the browser (and a link that is not a payment page
// refused), paying once through the renewal page of the right service.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/features/past_due/past_due_flow.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/past_due/past_due_dismissals.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/pending_actions/service_renewal_action.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/access_token_of.h"
#include "app/widgets/checkout/past_due/past_due_payment_sheet.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/billing/recurring_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;
using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::RecurringRoutes;
using korvel::testing::backend::success;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The record has no "access" field; the test about services that are never candidates adds "guest"
// or "external" to it. The id is text, as in service_id of subscriptionOf, so the two can be
// paired.
json::Json pastDueService(const std::string& id) {
  return json::Json{{"id", id}, {"vpn_tier", "personal"}, {"location", "Oslo, NO"}, {"flag", "NO"},
                    {"ipv4", "198.51.100.7"}, {"billing_issue", "past_due"}, {"access_until", "2027-02-01 10:00:00"}};
}

// A gateway subscription of the service that is past due: rebind when asked, pay once when asked.
json::Json subscriptionOf(std::int64_t id, const std::string& serviceId, bool rebind, bool payOnce) {
  // service_id is what ties the record to a pastDueService of the same id. There is no
  // renewal_service_id here, so a test that needs the renewal to go to another service adds it.
  // Tests also overwrite status or managed_by to turn a matching record into one the flow must
  // pass over.
  return json::Json{{"id", id},
                    {"status", "past_due"},
                    {"managed_by", "gateway"},
                    {"provider", "payssion"},
                    {"service_id", serviceId},
                    {"resubscribe_required", rebind},
                    {"can_pay_renewal", payOnce},
                    {"total_amount", 9.999},
                    {"currency", "EUR"},
                    {"term_months", 3}};
}

// The home page (the navigator's first route) in a widget tester under the texts and a
// snack bar messenger, whose executor is the current one while the world stands.
class HomeWorld {
 public:
  // The body may use navigatorKey although it is declared after tester, since all members are
  // initialised before the body runs. Only _scope needs tester during initialisation, and tester
  // is declared first.
  HomeWorld() : tester(ui::WidgetTesterOptions{.size = {400, 820}}), _scope(tester.executor()) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({}),
         .child = ui::SnackBarMessenger::create({.child = ui::Navigator::create(
                                                     {.key = navigatorKey,
                                                      .routes = {{"/", [this](ui::BuildContext& context) {
                                                                    // The builder runs when the route is built, not
                                                                    // here, and refreshed() dereferences home without a
                                                                    // check. The tree therefore has to be pumped before
                                                                    // the constructor ends. The pointer is good only
                                                                    // while this route stays mounted.
                                                                    home = &context;
                                                                    return ui::SizedBox::expand();
                                                                  }}}})})}));
    tester.pump();
  }
  ~HomeWorld() {
    // Taking the tree down comes first, while the executor is still current, because the body runs
    // before any member is destroyed. From here on home must not be used.
    tester.pumpWidget(ui::SizedBox::create({}));
    MyAPI::_http().close(true);
    // The condition is never true, so this runs frames and network for the full 300 ms. Work cut
    // short by closing the HTTP client can finish while the tester still exists; the result is
    // false by design and ignored.
    settle([] { return false; }, 300ms);
    tester.idle();
  }

  // Runs the frames and the network together until done (a bound, not a timing): virtual
  // time moves with real time, at most a frame per turn, so the app's deadlines never run
  // ahead of the backend's replies.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    // The limit is measured on the real clock, whereas the app's own deadlines follow the virtual
    // time that pump moves.
    const auto end = std::chrono::steady_clock::now() + limit;
    auto moved = std::chrono::steady_clock::now();
    while (true) {
      // The step is the real time not yet handed to the tester, capped at one frame. After a turn
      // of 10 ms it is 10 ms; after a stall of 40 ms it is 16 ms, and the other 24 ms are left for
      // the following turns.
      const auto step = std::min<std::chrono::milliseconds>(
          16ms, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved));
      // Advancing by the step and not to the present moment keeps the remainder of a long stall.
      // Setting it to now would lose that time, and virtual time would fall behind for good.
      moved += step;
      tester.pump(step);
      tester.idle();
      if (done()) {
        // Six more frames add 300 ms of virtual time after the condition held, so a sheet or page
        // that has just appeared can move into place before the test taps it. A call with a
        // condition that is true at once is therefore a short way to let a route change finish.
        for (int i = 0; i < 6; ++i) tester.pump(50ms);
        return true;
      }
      // The deadline is looked at only after the condition, so a result that arrives in the last
      // turn still counts. Callers that depend on the outcome assert the returned value, as false
      // is the only sign of a time-out.
      if (std::chrono::steady_clock::now() >= end) return false;
      // Network replies are delivered by Qt's event loop, which pump and idle do not run. The 10
      // ms bound keeps a turn short, so frames go on while events keep arriving.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
  }

  // The home page's call after a refresh of its services; the future of the flow.
  toolkit::async::Future<void> refreshed(const std::vector<json::Json>& records, CurrencyTest isCurrent = [] { return true; }) {
    // This list ends when refreshed() returns, while the future may still be pending. The flow
    // gets it by reference and so cannot count on it after maybeShow has returned. The account
    // scope is captured at the call, so a test that changes the tokens must do so before it.
    ActiveServiceList services;
    for (const json::Json& r : records) services.push_back(ActiveService::fromJson(r));
    return PastDueFlow::maybeShow(*home, services, captureAccountRequestScope(MyApiAccountClient::instance()),
                                  std::move(isCurrent));
  }
  bool shows(const std::string& name) { return ui::find::byKey(key(name)).count() > 0; }
  void tap(const std::string& name) { tester.tap(ui::find::byKey(key(name))); }
  // Valid only while the tree is mounted: the key has no current state before the first build or
  // after the destructor has replaced the tree.
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }

  ui::WidgetTester tester;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  ui::BuildContext* home = nullptr;

 private:
  // Declared last so that it is destroyed first: the executor stops being the current one before
  // the tester that owns it goes away.
  toolkit::async::Executor::Scope _scope;
};

// The flow's state, the dismissals, the link context and the page opener are shared by the whole
// process, so they are reset both before and after each test. When the base fixture leaves
// `active` false, nothing here is set up, world stays null and only the base class is torn down.
class PastDueFlowTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    PastDueFlow::reset();
    PastDueDismissals::instance().reset();
    KorvelOutboundLinks::setContext({.launcher = &browser});
    // The renewal page, as the app installs it once it has one; a test that needs it gone
    // removes it.
    ServiceRenewalAction::setPageOpener(
        [](ui::BuildContext&, std::string, AccountRequestScope, ServiceRenewalPageOptions) { return toolkit::async::makeReadyFuture(); });
    // Built last, once the link context and the page opener are in place, and taken down first in
    // TearDown.
    world = std::make_unique<HomeWorld>();
  }
  void TearDown() override {
    if (active) {
      // The world's destructor still runs the event loop for 300 ms, so it has to go while the
      // browser and the page opener are installed. Clearing them first would let late work meet a
      // half-dismantled set-up.
      world.reset();
      KorvelOutboundLinks::setContext({});
      ServiceRenewalAction::setPageOpener(nullptr);
      PastDueFlow::reset();
      PastDueDismissals::instance().reset();
    }
    SignedInTlsTest::TearDown();
  }
  RecurringRoutes& routes() { return server->serviceApi().module<RecurringRoutes>(); }
  // Counting the list requests shows how far an evaluation got: an unchanged count means that it
  // ended before asking the backend, even where the visible result, no sheet, is the same.
  std::size_t listReads() { return server->requestCount("GET", "/subscriptions/recurring"); }
  std::string storedDismissals() {
    auto prefs = Preferences::getInstance();
    // The preferences arrive through a future, and value() may be read only once it is ready, so
    // the loop has to run first.
    world->settle([&] { return prefs.isReady(); });
    return prefs.value()->getString(kPastDueDismissedPreference).value_or("");
  }

  // The link context holds a plain pointer to this member. TearDown clears that context before the
  // fixture is destroyed, and the declaration order lets the browser outlive the world.
  testing::FakeBrowser browser;
  std::unique_ptr<HomeWorld> world;
};

// Service 601 can only be paid once and 602 can only be rebound. This tells apart a choice by
// remedy from a choice by list order, which would have taken 601.
TEST_F(PastDueFlowTlsTest, TheSheetShowsTheServiceThatCanBeReboundAndLaterHidesBoth) {
  routes().setSubscriptions(json::Json::array({subscriptionOf(1, "601", false, true), subscriptionOf(2, "602", true, false)}));
  auto flow = world->refreshed({pastDueService("601"), pastDueService("602")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); }));
  EXPECT_TRUE(world->shows(PastDuePaymentSheet::kRebindKey)) << "the service that can be rebound, though it comes second";
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kPayOnceKey));
  EXPECT_TRUE(world->shows(PastDuePaymentSheet::kOthersKey)) << "one more past-due service";
  // 2 is the id that subscriptionOf gave the record of service 602. A line with only "#602" would
  // not match, as the digit after the sign differs.
  EXPECT_NE(world->tester.widget<ui::Text>(ui::find::byKey(key(PastDuePaymentSheet::kLineKey))).props.data.find("#2"), std::string::npos);

  world->tap(PastDuePaymentSheet::kLaterKey);
  // The flow's future completes only after the sheet has been answered, so waiting for it also
  // covers the storing of the dismissals read below.
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kSheetKey));
  const std::string stored = storedDismissals();
  EXPECT_NE(stored.find("\"601\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"602\""), std::string::npos) << stored;

  // A restart: the flow and the dismissals start again, the stamps are read back and hide
  // every candidate before any subscription is read.
  PastDueFlow::reset();
  // This drops only what is held in memory. The preference written by the first half of the test
  // stays, and it is what has to stop the second evaluation.
  PastDueDismissals::instance().reset();
  const std::size_t reads = listReads();
  auto again = world->refreshed({pastDueService("601"), pastDueService("602")});
  ASSERT_TRUE(world->settle([&] { return again.isReady(); }));
  EXPECT_EQ(listReads(), reads);
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kSheetKey));
}

TEST_F(PastDueFlowTlsTest, OncePerOwnerInAProcessWhateverTheChoiceAnotherAccountMaySeeIt) {
  routes().setSubscriptions(json::Json::array({subscriptionOf(3, "611", true, true)}));
  auto flow = world->refreshed({pastDueService("611")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); }));
  world->tap(PastDuePaymentSheet::kCloseKey);
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));

  // Its services changed, the dismissal ran out: still nothing for this owner.
  routes().setSubscriptions(json::Json::array({subscriptionOf(4, "612", true, true)}));
  // Service 612 was neither dismissed nor evaluated before, so neither the 24-hour rule nor the
  // 30-minute rule can end the next call. Only the owner remembered in shownOwner is left to do
  // it.
  const std::size_t reads = listReads();
  auto again = world->refreshed({pastDueService("612")});
  ASSERT_TRUE(world->settle([&] { return again.isReady(); }));
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kSheetKey));
  EXPECT_EQ(listReads(), reads) << "ended before any request";

  // The tokens change before refreshed() captures its scope, so the call runs for owner 2002. The
  // service is again 612, which leaves the owner as the sole difference from the call that showed
  // nothing.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  auto other = world->refreshed({pastDueService("612")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); })) << "another owner sees it";
  world->tap(PastDuePaymentSheet::kLaterKey);
  ASSERT_TRUE(world->settle([&] { return other.isReady(); }));
}

TEST_F(PastDueFlowTlsTest, ServicesWithoutAHelpfulSubscriptionShowNothingAndAreNotReadAgainForHalfAnHour) {
  // Both records carry the matching service id and both remedies. The first fails only by
  // managed_by and the second only by status, so each condition is tested on its own.
  json::Json store = subscriptionOf(5, "621", true, true);
  store["managed_by"] = "apple";
  json::Json active = subscriptionOf(6, "621", true, true);
  active["status"] = "active";
  routes().setSubscriptions(json::Json::array({store, active}));
  auto flow = world->refreshed({pastDueService("621")});
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kSheetKey));
  // One read proves that 621 was a candidate and that the list was fetched; the sheet is missing
  // because no subscription fitted.
  EXPECT_EQ(listReads(), 1u);

  auto soon = world->refreshed({pastDueService("621")});
  ASSERT_TRUE(world->settle([&] { return soon.isReady(); }));
  EXPECT_EQ(listReads(), 1u) << "the same services within 30 minutes";

  // Moves the virtual clock past kPastDueReevaluationPeriod without real waiting. At 31 minutes
  // the same list of services counts as due again, and the number of reads goes from 1 to 2.
  world->tester.pump(31min);
  auto later = world->refreshed({pastDueService("621")});
  ASSERT_TRUE(world->settle([&] { return later.isReady(); }));
  EXPECT_EQ(listReads(), 2u);
}

TEST_F(PastDueFlowTlsTest, ServicesThatAreNeverCandidatesReadNothing) {
  // Each of the three keeps billing_issue "past_due" and differs from a candidate in one respect:
  // guest access, external access or the free tier. No read at all shows that they are dropped
  // before the request, not after it.
  json::Json guest = pastDueService("631");
  guest["access"] = "guest";
  json::Json outside = pastDueService("632");
  outside["access"] = "external";
  json::Json free = pastDueService("free:saved");
  free["vpn_tier"] = "free";
  auto flow = world->refreshed({guest, outside, free});
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_EQ(listReads(), 0u);
}

TEST_F(PastDueFlowTlsTest, ACoveredHomePageShowsNothingAndTheNextRefreshEvaluatesAtOnce) {
  routes().setSubscriptions(json::Json::array({subscriptionOf(7, "641", true, false)}));
  // The route's future would complete only when the page is popped, so it is ignored here and the
  // single turn below lets the page come in.
  world->navigator().push(ui::PageRoute::make({.builder = [](ui::BuildContext&) { return ui::SizedBox::expand(); }})).ignore();
  world->settle([] { return true; });
  auto covered = world->refreshed({pastDueService("641")});
  ASSERT_TRUE(world->settle([&] { return covered.isReady(); }));
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kSheetKey));
  // The request was made although the page is covered, so the cover ends the flow after the read.
  // The second refresh then reads again with far less than 30 minutes passed, which shows that a
  // covered attempt does not start the waiting period.
  EXPECT_EQ(listReads(), 1u);

  world->navigator().pop();
  world->settle([] { return true; });
  auto shown = world->refreshed({pastDueService("641")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); }));
  EXPECT_EQ(listReads(), 2u) << "evaluated again at once";
  world->tap(PastDuePaymentSheet::kLaterKey);
  ASSERT_TRUE(world->settle([&] { return shown.isReady(); }));
}

TEST_F(PastDueFlowTlsTest, AHomePageThatWentAwayShowsNothing) {
  routes().setSubscriptions(json::Json::array({subscriptionOf(8, "651", true, false)}));
  bool current = true;
  auto flow = world->refreshed({pastDueService("651")}, [&current] { return current; });
  // The flag falls before the event loop runs again, so no reply can have arrived while it was
  // still true. The flow has to ask isCurrent after its waits to notice the change.
  current = false;
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kSheetKey));
  // The early end must release busy as well; if it stayed set, later calls in the process would
  // end at once.
  EXPECT_FALSE(PastDueFlow::state().busy);
}

TEST_F(PastDueFlowTlsTest, RebindOpensTheGatewaysPaymentPageInTheBrowserThenRefreshesTheServices) {
  routes().setSubscriptions(json::Json::array({subscriptionOf(9, "661", true, true)}));
  auto flow = world->refreshed({pastDueService("661")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); }));
  world->tap(PastDuePaymentSheet::kRebindKey);
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  // The path carries the subscription's id, 9, and not the service's id, 661. Exactly one request
  // also shows that a single tap starts a single rebind.
  EXPECT_EQ(server->requestCount("POST", "/subscriptions/recurring/9/resubscribe"), 1u);
  ASSERT_EQ(browser.opened.size(), 1u);
  EXPECT_EQ(browser.opened[0].rfind("https://", 0), 0u);
  EXPECT_EQ(browser.pageStatus, 200) << "the loopback payment page settled the rebind";
  EXPECT_EQ(routes().subscriptions()[0]["resubscribe_state"], "started");
  EXPECT_EQ(storedDismissals(), "") << "a remedy is no dismissal";
}

TEST_F(PastDueFlowTlsTest, ARebindLinkThatIsNoPaymentPageIsRefusedWithAReason) {
  routes().setSubscriptions(json::Json::array({subscriptionOf(10, "671", true, false)}));
  // The backend reports success here, so the refusal has to come from the app's own check of the
  // link. It must happen before the launcher is called, which the empty list of opened pages
  // confirms.
  routes().queueAnswer("resubscribe", success(json::Json{{"redirect_url", "http://pay.example/rebind"}}));
  auto flow = world->refreshed({pastDueService("671")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); }));
  world->tap(PastDuePaymentSheet::kRebindKey);
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_TRUE(browser.opened.empty());
  // The expected text is computed from the same link by the app's function, so the test follows a
  // change of wording. The snack bar must still be up once the flow is done.
  EXPECT_TRUE(ui::find::text(checkoutFailureText("http://pay.example/rebind")).exists()) << "the refusal's text in a snack bar";
}

TEST_F(PastDueFlowTlsTest, ARefusedRebindShowsTheBackendsMessage) {
  routes().setSubscriptions(json::Json::array({subscriptionOf(11, "681", true, false)}));
  // The answer is queued before the tap because the rebind request goes out as soon as the button
  // is pressed. The text of the refusal must reach the user unchanged.
  routes().queueAnswer("resubscribe", korvel::testing::backend::refusal(409, "rebind_busy", "A rebind is already running"));
  auto flow = world->refreshed({pastDueService("681")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); }));
  world->tap(PastDuePaymentSheet::kRebindKey);
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_TRUE(ui::find::text("A rebind is already running").exists());
}

TEST_F(PastDueFlowTlsTest, PayingOnceOpensTheRenewalPageOfTheRenewalServiceWithForcedPayment) {
  json::Json renewing = subscriptionOf(12, "691", false, true);
  // The renewal belongs to service 699 while the prompt is about 691. The backend sends the id as
  // a number and the opener must get it as the text "699".
  renewing["renewal_service_id"] = 699;
  routes().setSubscriptions(json::Json::array({renewing}));
  std::vector<std::string> opened;
  bool forced = false;
  // Replaces the fixture's opener and holds references to locals of this test, so the flow must be
  // finished before the body ends. The ready future stands for a page that closes at once, which
  // lets the flow complete.
  ServiceRenewalAction::setPageOpener([&](ui::BuildContext&, std::string id, AccountRequestScope, ServiceRenewalPageOptions options) {
    opened.push_back(id);
    forced = options.forcePay;
    return toolkit::async::makeReadyFuture();
  });
  auto flow = world->refreshed({pastDueService("691")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); }));
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kRebindKey));
  world->tap(PastDuePaymentSheet::kPayOnceKey);
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_EQ(opened, (std::vector<std::string>{"699"}));
  EXPECT_TRUE(forced);
}

TEST_F(PastDueFlowTlsTest, WithoutARenewalPageTheSheetDoesNotOfferPayingOnce) {
  ServiceRenewalAction::reset();  // neither the app's screen nor an opener
  // Service 695 keeps its rebind, but paying once was the only remedy of 696. With no renewal page
  // 696 has nothing to offer and is not counted among the others, unlike 601 in the first test,
  // where an opener was installed.
  routes().setSubscriptions(json::Json::array({subscriptionOf(13, "695", true, true), subscriptionOf(14, "696", false, true)}));
  auto flow = world->refreshed({pastDueService("695"), pastDueService("696")});
  ASSERT_TRUE(world->settle([&] { return world->shows(PastDuePaymentSheet::kSheetKey); }));
  EXPECT_TRUE(world->shows(PastDuePaymentSheet::kRebindKey));
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kPayOnceKey)) << "a remedy that would open nothing";
  EXPECT_FALSE(world->shows(PastDuePaymentSheet::kOthersKey)) << "the service that could only be paid once is no entry";
  world->tap(PastDuePaymentSheet::kLaterKey);
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
}

TEST_F(PastDueFlowTlsTest, NothingWhileSignedOut) {
  // The token goes before refreshed() captures the scope, so the flow starts signed out. No
  // subscriptions are set up because the list must not be requested.
  MyAPI::accessToken.reset();
  auto flow = world->refreshed({pastDueService("701")});
  ASSERT_TRUE(world->settle([&] { return flow.isReady(); }));
  EXPECT_EQ(listReads(), 0u);
}

}  // namespace
}  // namespace korvel::app
