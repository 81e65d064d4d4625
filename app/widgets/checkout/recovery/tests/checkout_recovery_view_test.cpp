// The checkout recovery view on virtual time over a scripted backend: the first read after
// the first frame, the re-read 12 s after an empty list before it says there is nothing, the
// view without re-checks, a failed read, a sign-out, the orders with their actions, a refresh
// by hand that restarts the wait (a re-check falling due while it runs, a slow one answered
// within the wait); and how each state looks in English and Arabic.

#include "app/widgets/checkout/recovery/checkout_recovery_view.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
namespace http = toolkit::http;
using json::Json;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using namespace std::chrono_literals;

// Wraps the name as the string-valued key type that the view's constants are compared with in the
// finders.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// One order as the backend sends it. The amount is a string here, and the view is expected to show
// it joined with the currency, as in "19.99 USD".
Json order(const std::string& invoice, const std::string& location, const std::string& amount) {
  return Json{{"invoice_id", invoice}, {"location", location}, {"amount", amount}, {"currency", "USD"}};
}

// The screen, the scripted backend and the signed-in account of one test. It replaces process-wide
// state (tokens, endpoint context, preferences) and puts it back at the end, so two of these must
// not live at the same time.
class RecoveryWorld {
 public:
  // The body runs after all members are initialised, so fake and reply are ready although they are
  // declared further down. The tokens come last, after the reset that would otherwise drop them,
  // and sign in account "1001" before a view can start.
  explicit RecoveryWorld(const ScreenLook& look = {"en", 1}) : screen(look, ui::Size{420, 820}) {
    MyAPI::reset();
    Preferences::setStorage(nullptr);
    ApiEndpoint::setContext(app::testing::fakeEndpointContext(screen.tester().executor(), fake));
    MyAPI::hooks().translate = [texts = screen.texts()](std::string_view k) { return texts->tr(k); };
    fake->setHandler([this](const http::FakeRequest& r) {
      // Only reads of the pending orders are counted and timed; a request to another path gets the
      // 404 below and leaves the counters alone.
      if (r.url.find("/orders/pending") != std::string::npos) {
        ++reads;
        readTimes.push_back(screen.tester().now());
        // The copy keeps reply usable for later reads. Reply and latency are taken when the
        // request arrives, so changing them affects the next read and not one already under way.
        http::FakeReply answer = reply;
        return std::move(answer).after(latency);
      }
      return http::FakeReply::json(404, Json{{"status", "error"}});
    });
    MyAPI::_adoptTokens(app::testing::accessTokenOf("1001", std::chrono::hours(1)), "rt-1");
  }
  // The view is unmounted and the executor drained while the account and the endpoint context are
  // still in place; only then are the globals reset. The other order would let the view's
  // remaining work run against a cleared context.
  ~RecoveryWorld() {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  // Sets the answer of the reads that follow. It has to be called before open() to reach the first
  // read.
  void list(Json orders) { reply = http::FakeReply::json(200, Json{{"status", "success"}, {"data", std::move(orders)}}); }
  void fail() { reply = http::FakeReply::json(500, Json{{"status", "error"}, {"message", "boom"}}); }

  // Shows the view and brings it to the state after its first answer. The first pump draws the
  // frame after which the read starts, and settle() lets the reply in. Without an onBack of the
  // test's own, presses of the back button are counted in backs.
  void open(CheckoutRecoveryViewProps props) {
    if (!props.onBack) props.onBack = [this] { ++backs; };
    screen.show(CheckoutRecoveryView::create(std::move(props)));
    tester().pump();
    settle();
  }
  // Lets the replies that are due arrive, without moving time further than they need.
  void settle() {
    // The first pump moves the clock by the latency, which delivers the reply; the second draws
    // the frame that the reply asked for.
    tester().pump(latency);
    tester().pump();
  }
  ui::WidgetTester& tester() { return screen.tester(); }
  // To 1 ms before the re-read is due: 12 s after the answer of the last read.
  void pumpToJustBeforeRecheck() {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_FALSE(readTimes.empty());
    // With a read sent at 0 and a latency of 100 ms the target is 0 + 100 + 12000 - 1 = 12099 ms,
    // less the time already passed. The latency must still be the one that read was sent with, so
    // tests change it only after this call.
    tester().pump(readTimes.back() + latency + kCheckoutRecheckDelay - 1ms - tester().now());
  }
  bool has(const std::string& k) { return find::byKey(key(k)).exists(); }
  bool shows(const std::string& k) { return find::text(screen.texts()->tr(k)).exists(); }
  // Taps the button and reports whether a read followed, so it suits only the refresh button. It
  // is not a mere query: when the button works, a read has been sent and answered afterwards.
  bool enabled(const std::string& k) {
    const int before = reads;
    tester().tap(find::byKey(key(k)));
    settle();
    return reads > before;
  }

  // The screen is declared first because the initialiser of fake takes the executor from it.
  AppScreen screen;
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(screen.tester().executor());
  http::FakeReply reply = http::FakeReply::json(200, Json{{"status", "success"}, {"data", Json::array()}});
  time::Duration latency = 100ms;
  int reads = 0;
  std::vector<time::MonoTime> readTimes;
  int backs = 0;
};

// Walks the whole automatic path: the first empty answer shows the checking text and no way out,
// the second one 12 s later shows the final text with the back and web buttons.
TEST(CheckoutRecoveryViewTest, AnEmptyListIsReadAgainAfter12sBeforeItCountsAsNone) {
  RecoveryWorld world;
  world.open({.onOpenWebOrder = [] {}, .autoRecheck = true});
  EXPECT_EQ(world.reads, 1) << "one read after the first frame";
  EXPECT_TRUE(world.shows("checkout_recovery_checking"));
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kBackKey)) << "no way back while checking";
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kWebOrderKey));
  EXPECT_TRUE(world.screen.logs().containsFragment("checkout_reconciliation_checked outcome=unknown read_ok=true pending_count=0"));

  world.pumpToJustBeforeRecheck();
  EXPECT_EQ(world.reads, 1);
  // This single millisecond crosses the due time, which together with the count before it pins the
  // delay exactly.
  world.tester().pump(1ms);
  world.settle();
  EXPECT_EQ(world.reads, 2) << "the re-check 12 s after the first empty read";
  // The wait runs from the answer, not from the request, so the two requests are 100 ms + 12 s =
  // 12.1 s apart.
  EXPECT_EQ(world.readTimes[1] - world.readTimes[0], world.latency + kCheckoutRecheckDelay);
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kEmptyKey));
  EXPECT_TRUE(world.shows("checkout_recovery_none"));
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kBackKey));
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kWebOrderKey));

  world.tester().pump(60s);
  EXPECT_EQ(world.reads, 2) << "no timer once the list is empty for good";
  world.tester().tap(find::byKey(key(CheckoutRecoveryView::kBackKey)));
  world.tester().pump();
  EXPECT_EQ(world.backs, 1);
}

// With autoRecheck off there is no checking phase: the back button is there after the first
// answer, and a minute later still only one read was sent.
TEST(CheckoutRecoveryViewTest, WithoutRechecksTheFirstEmptyReadIsFinal) {
  RecoveryWorld world;
  world.open({.autoRecheck = false});
  EXPECT_TRUE(world.shows("checkout_recovery_none"));
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kBackKey));
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kWebOrderKey)) << "no web order action given";
  world.tester().pump(60s);
  EXPECT_EQ(world.reads, 1);
}

// A failed read says nothing about the orders, so neither the back nor the web button may appear,
// and only the user can start another read.
TEST(CheckoutRecoveryViewTest, AFailedReadOffersOnlyTheRefresh) {
  RecoveryWorld world;
  world.fail();
  world.open({.onOpenWebOrder = [] {}, .autoRecheck = true});
  EXPECT_TRUE(world.shows("checkout_recovery_read_failed"));
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kBackKey));
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kWebOrderKey));
  EXPECT_TRUE(world.screen.logs().containsFragment("checkout_reconciliation_checked outcome=unknown read_ok=false"));
  world.tester().pump(60s);
  EXPECT_EQ(world.reads, 1) << "a failed read starts no timer";

  // The new answer is set before the tap, since the handler picks it up when the request arrives.
  // The same view then recovers and lists the order.
  world.list(Json::array({order("7001", "Berlin", "9.99")}));
  EXPECT_TRUE(world.enabled(CheckoutRecoveryView::kRefreshKey));
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kOrderKeyPrefix + std::string("7001")));
}

// No accountScope is passed, so the view is bound to the account signed in when it started. An
// order already on the screen has to vanish once that account is gone.
TEST(CheckoutRecoveryViewTest, AfterASignOutNothingIsListedOrRead) {
  RecoveryWorld world;
  world.list(Json::array({order("7001", "Berlin", "9.99")}));
  world.open({.onContinue = [](const PendingOrder&) {}, .autoRecheck = true});
  ASSERT_TRUE(world.has(CheckoutRecoveryView::kOrderKeyPrefix + std::string("7001")));

  MyAPI::_clearTokensForAccountChange();
  world.tester().pump();
  EXPECT_TRUE(world.shows("promo_account_changed"));
  EXPECT_FALSE(world.shows("checkout_recovery_hint"));
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kOrderKeyPrefix + std::string("7001")));
  EXPECT_FALSE(world.enabled(CheckoutRecoveryView::kRefreshKey)) << "the refresh is disabled";
}

// The request leaves at 0 with a latency of 2 s, the hold ends at 1 s, and the clock then runs to
// 3 s, so the answer arrives for a checkout that is no longer live.
TEST(CheckoutRecoveryViewTest, AReadThatEndsAfterTheHoldEndedFillsNothing) {
  RecoveryWorld world;
  bool live = true;
  world.list(Json::array({order("7001", "Berlin", "9.99")}));
  world.latency = 2s;
  // open() is not used here because its settle() would wait out the 2 s and deliver the answer
  // while the hold is still live.
  world.screen.show(CheckoutRecoveryView::create({.isCurrent = [&] { return live; }, .onBack = [] {}}));
  world.tester().pump();
  world.tester().pump(1s);
  live = false;
  world.tester().pump(2s);
  EXPECT_EQ(world.reads, 1);
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kOrderKeyPrefix + std::string("7001")));
  EXPECT_TRUE(world.shows("promo_account_changed"));
}

// Two orders show that a button passes on its own row: the second one is tapped and only "7002"
// may arrive.
TEST(CheckoutRecoveryViewTest, OrdersWithTheirActions) {
  RecoveryWorld world;
  world.list(Json::array({order("7001", "Berlin", "9.99"), order("7002", "Paris", "19.99")}));
  std::vector<std::string> continued;
  int web = 0;
  world.open({.onContinue = [&](const PendingOrder& o) { continued.push_back(o.invoiceId); },
              .onOpenWebOrder = [&] { ++web; },
              .autoRecheck = true});
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kOrderKeyPrefix + std::string("7001")));
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kOrderKeyPrefix + std::string("7002")));
  EXPECT_TRUE(find::text("19.99 USD").exists());
  EXPECT_TRUE(find::text("Paris").exists());
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kBackKey)) << "orders: no way back";
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kWebOrderKey)) << "orders: the web button even while checking";
  world.tester().tap(find::byKey(key(CheckoutRecoveryView::kPayKeyPrefix + std::string("7002"))));
  world.tester().tap(find::byKey(key(CheckoutRecoveryView::kWebOrderKey)));
  world.tester().pump();
  EXPECT_EQ(continued, std::vector<std::string>{"7002"});
  EXPECT_EQ(web, 1);
  world.tester().pump(60s);
  EXPECT_EQ(world.reads, 1) << "a list with orders starts no timer";
}

// The row stays and only its button goes, so the list still informs the user when the page offers
// no way to continue.
TEST(CheckoutRecoveryViewTest, WithoutAContinueActionOrdersHaveNoPayButton) {
  RecoveryWorld world;
  world.list(Json::array({order("7001", "Berlin", "9.99")}));
  world.open({.autoRecheck = true});
  EXPECT_TRUE(world.has(CheckoutRecoveryView::kOrderKeyPrefix + std::string("7001")));
  EXPECT_FALSE(world.has(CheckoutRecoveryView::kPayKeyPrefix + std::string("7001")));
}

// The first answer comes at 0.1 s and the refresh is answered at about 5.2 s, which moves the
// re-check from 12.1 s to about 17.2 s. The read sent then is final, as its empty answer comes
// more than 12 s after the first one.
TEST(CheckoutRecoveryViewTest, ARefreshByHandRestartsTheWait) {
  RecoveryWorld world;
  world.open({.autoRecheck = true});
  ASSERT_EQ(world.reads, 1);
  world.tester().pump(5s);
  EXPECT_TRUE(world.enabled(CheckoutRecoveryView::kRefreshKey));
  EXPECT_EQ(world.reads, 2);
  EXPECT_TRUE(world.shows("checkout_recovery_checking")) << "5 s after the first empty read: still checking";
  world.pumpToJustBeforeRecheck();
  EXPECT_EQ(world.reads, 2) << "the wait began again at the refresh";
  world.tester().pump(1ms);
  world.settle();
  EXPECT_EQ(world.reads, 3);
  EXPECT_TRUE(world.shows("checkout_recovery_none"));
}

// The re-check is due at 12.1 s, and the refresh is sent 1 ms earlier with its answer 2 s away.
// The due re-check must not send a second request beside it, and the answer at about 14.1 s is
// late enough to be final by itself.
TEST(CheckoutRecoveryViewTest, AReRecheckDueDuringARefreshByHandWaitsForThatRefreshsAnswer) {
  RecoveryWorld world;
  world.open({.autoRecheck = true});
  ASSERT_EQ(world.reads, 1);
  world.pumpToJustBeforeRecheck();
  // Changed only now, because the helper above calculates with the latency of the first read.
  world.latency = 2s;
  world.tester().tap(find::byKey(key(CheckoutRecoveryView::kRefreshKey)));
  world.tester().pump(1s);
  EXPECT_EQ(world.reads, 2) << "the re-check that fell due while the refresh ran sends no read of its own";
  EXPECT_TRUE(world.shows("checkout_recovery_checking")) << "nothing counts as final before that answer";
  world.tester().pump(1s);
  world.tester().pump();
  EXPECT_TRUE(world.shows("checkout_recovery_none")) << "the answer came more than 12 s after the first empty one";
  world.tester().pump(60s);
  EXPECT_EQ(world.reads, 2);
}

TEST(CheckoutRecoveryViewTest, ASlowRefreshByHandAnsweredWithinTheWaitIsNotFinal) {
  RecoveryWorld world;
  world.open({.autoRecheck = true});
  ASSERT_EQ(world.reads, 1);
  world.tester().pump(5s);
  world.latency = 6s;
  world.tester().tap(find::byKey(key(CheckoutRecoveryView::kRefreshKey)));
  world.pumpToJustBeforeRecheck();
  EXPECT_EQ(world.reads, 2) << "the wait began again at the refresh's answer, 11 s after the first empty one";
  EXPECT_TRUE(world.shows("checkout_recovery_checking")) << "that answer is not final";
  // The third read gets the short latency back, so that settle() is enough to bring in its answer.
  world.latency = 100ms;
  world.tester().pump(1ms);
  world.settle();
  EXPECT_EQ(world.reads, 3);
  EXPECT_TRUE(world.shows("checkout_recovery_none"));
}

// Takes a picture of the checking, empty, listed and failed states in each look.
TEST(CheckoutRecoveryViewScreens, EveryState) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    const bool ar = look.language == "ar";
    // Every picture gets a world of its own, so no timer or answer carries over from the one
    // before. arrange runs before open() because the first read already needs its reply.
    auto shoot = [&](const std::string& name, const std::function<void(RecoveryWorld&)>& arrange,
                     CheckoutRecoveryViewProps props, bool recheck = false) {
      RecoveryWorld world(look);
      arrange(world);
      world.open(std::move(props));
      // After open() the clock stands at the first answer, so exactly one delay reaches the
      // re-check, and settling brings the final empty state.
      if (recheck) {
        world.tester().pump(kCheckoutRecheckDelay);
        world.settle();
      }
      world.screen.waitForImages();
      std::cout << "screenshot: " << world.screen.screenshot(name) << "\n";
      world.screen.expectCleanAssets();
    };
    const auto onContinue = [](const PendingOrder&) {};
    shoot("checkout_recovery_checking", [](RecoveryWorld&) {}, {.onOpenWebOrder = [] {}, .autoRecheck = true});
    shoot("checkout_recovery_none", [](RecoveryWorld&) {}, {.onOpenWebOrder = [] {}, .autoRecheck = true}, true);
    shoot("checkout_recovery_orders",
          [&](RecoveryWorld& w) {
            // The locations come from the backend and not from the app's texts, so the Arabic look
            // needs Arabic data to show a row as its users would see it.
            w.list(Json::array({order("7001", ar ? "برلين، ألمانيا" : "Berlin, Germany", "9.99"),
                                order("7002", ar ? "باريس، فرنسا" : "Paris, France", "19.99")}));
          },
          {.onContinue = onContinue, .onOpenWebOrder = [] {}, .autoRecheck = true});
    shoot("checkout_recovery_failed", [](RecoveryWorld& w) { w.fail(); }, {.onOpenWebOrder = [] {}, .autoRecheck = true});
  }
}

}  // namespace
}  // namespace korvel::app
