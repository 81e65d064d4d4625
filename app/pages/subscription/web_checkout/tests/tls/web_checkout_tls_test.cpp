// The web checkout of the subscription page against the local HTTPS backend over real TLS: the
// pay button makes an order, the browser pays it on the backend's payment page, and the page's
// return check finds the new service and ends with the success overlay (the page closes with
// true); an unpaid order leaves the pending message until the user comes back having paid; an
// order whose outcome is unknown holds the checkout; each refusal of the order call shows as the
// page shows it; a payment link that is not https with a host is never opened nor logged whole.
// The page's timers run on the tester's virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/pages/subscription/web_checkout/payment_return.h"
#include "app/pages/subscription/web_checkout/purchase_success.h"
#include "app/pages/subscription/web_checkout/web_action_bar.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/pages/subscription/web_checkout/website_order_view.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/checkout/orders/create_order.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/links/referral_links.h"
#include "app/services/site/korvel_outbound_links.h"
#include "lib/log/capture.h"
#include "lib/text/url.h"
#include "platform/plugins/url_launcher/linux_url_launcher.h"
#include "platform/plugins/url_launcher/process_spawner.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/service_api/order_book.h"
#include "testing/backend/service_api/order_routes.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace ui = toolkit::ui;
using namespace std::chrono_literals;

// A browser that takes the payment page and leaves it unpaid (the user has not paid yet).
class OpenOnlyBrowser final : public plugins::UrlLauncher {
 public:
  // Both calls answer with a ready future of true, so the page takes the link as opened. The link
  // is kept but not requested, so the backend's order stays unpaid.
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(true);
  }
  // Links in the order they were launched. A test can hand the first one to the fixture's own
  // browser later to pay that same order.
  std::vector<std::string> opened;
};

// Sets up a clean checkout around the page world of the base class. The helpers are meant to run
// in order: openAmsterdam() brings the page to its pay button, pay() runs one attempt to its end,
// and the test then reads the page, the backend and the browser.
class WebCheckoutTlsTest : public subscription_testing::SubscriptionPageTlsTest {
 protected:
  void SetUp() override {
    SubscriptionPageTlsTest::SetUp();
    // An inactive base set-up ends here. TearDown makes the same check, so it undoes nothing that
    // was not set up.
    if (!active) return;
    // The checkout keys and the replacing invoice are reached through free functions and not
    // through the page, so a fresh page does not reset them. They are cleared before and after the
    // test to keep one test's order out of the next.
    clearCheckoutKeys();
    setReplacingInvoiceId(std::nullopt);
    // The services an earlier test cached are no baseline of this account's.
    toolkit::async::Future<void> clearing = ActiveServicesCacheService::instance().clear();
    // Clearing is asynchronous, so the world runs until it has finished. If it does not finish,
    // the fatal failure in SetUp keeps the test body from running on a stale cache.
    ASSERT_TRUE(world().settle([&] { return clearing.isReady(); }));
    // The context gets the address of a fixture member, which is why TearDown puts an empty
    // context in its place before the fixture goes away. Tests with a launcher of their own
    // replace it the same way.
    KorvelOutboundLinks::setContext({.launcher = &browser});
  }
  void TearDown() override {
    if (active) {
      KorvelOutboundLinks::setContext({});
      clearCheckoutKeys();
      setReplacingInvoiceId(std::nullopt);
    }
    // The base goes last, in the reverse order of SetUp.
    SubscriptionPageTlsTest::TearDown();
  }

  // Its list holds the order calls received, including those answered with a queued refusal. A
  // refused call followed by an accepted one therefore counts 2 here but 1 in bookSize().
  backend::OrderRoutes& orders() { return server->serviceApi().module<backend::OrderRoutes>(); }
  bool accountHasService(const std::string& id) {
    auto lock = backend::lockState(server->serviceApi().state());
    return server->serviceApi().state().service(lock, id) != nullptr;
  }
  // Counts the orders that really exist in the backend's book, whatever number of calls it took to
  // make them. The state's lock is held while counting.
  int bookSize() {
    auto lock = backend::lockState(server->serviceApi().state());
    return static_cast<int>(backend::OrderBook(server->serviceApi().state(), lock).all().size());
  }

  // The page on Amsterdam (1 month, 3 months, 1 year), ready to pay.
  void openAmsterdam(SubscriptionPageProps props = {}) {
    // Package, country and city are overwritten whatever the caller passed; the other props are
    // kept as given.
    props.package = catalogPackage("501");
    props.countryCode = "nl";
    props.cityId = "ams";
    world().open(std::move(props));
    // An open page alone is not enough: the web route must be chosen, a plan selected and the pay
    // button on screen, or the tap in pay() would have nothing to hit. A fatal failure in a helper
    // ends the helper, not the calling test.
    ASSERT_TRUE(world().settle([&] {
      return world().isOpen() && world().page()._webRoute == true && selectedWebPlan(world().page()) &&
             world().shows(kWebPayKey);
    })) << "the page shows its pay button";
    world().advance(1s);  // the page's route has slid in
  }
  // Taps the pay button and runs the attempt until it has ended.
  void pay() {
    world().tap(kWebPayKey);
    // The attempt has ended when the page is no longer busy or has closed. The closed case is
    // tested first, so that the state of a page that is gone is not read.
    ASSERT_TRUE(world().settle([&] { return !world().isOpen() || !world().page()._webBusy; }));
  }
  // An empty string stands for no message. The value can be a text key such as "checkout_pending"
  // or the backend's own words, such as "This plan is gone".
  std::string message() { return world().page()._webMessage.value_or(""); }

  // This browser really requests the link, and that request pays the order. Tests that install
  // another launcher can still call it directly to pay at a moment they choose.
  testing::FakeBrowser browser;
};

TEST_F(WebCheckoutTlsTest, PaidOnThePaymentPageTheReturnFindsTheServiceAndThePageClosesWithTrue) {
  openAmsterdam();
  pay();

  // The size is asserted fatally because the lines below index the first link.
  ASSERT_EQ(browser.opened.size(), 1u) << "the browser got the payment page; message: " << message()
                                       << ", orders: " << orders().orders().size();
  const std::optional<text::Url> url = text::Url::parse(browser.opened[0]);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->schemeLower(), "https");
  EXPECT_NE(browser.opened[0].find("/pay/"), std::string::npos);
  EXPECT_EQ(browser.pageStatus, 200) << "the loopback payment page took the payment";
  EXPECT_EQ(bookSize(), 1) << "one order";

  // The expected method and plan are read from the page and not written out, so the test checks
  // that the order carries the user's selection and does not depend on which plan or method is
  // preselected.
  const json::Json sent = orders().orders().at(0);
  EXPECT_EQ(sent["group_id"], "nl");
  EXPECT_EQ(sent["city_id"], "ams");
  EXPECT_EQ(sent["payment_method"], world().page()._webMethod);
  EXPECT_EQ(sent["pricing_id"], selectedWebPlan(world().page())->pricingId);

  // The browser answered at once: the page says the payment is finishing, and looks again
  // 15 s later. (Meanwhile a referral link left an invite plan, which the purchase uses up.)
  EXPECT_EQ(message(), "checkout_pending");
  // The backend already has the payment, yet the page must not claim success before its own check
  // has seen the new service.
  EXPECT_FALSE(world().shows(kPurchaseSuccessKey));
  toolkit::async::Future<void> planStored = ReferralLinks::instance().setPendingPlan("shared");
  // The plan must be stored before the clock moves on. Otherwise its absence after the purchase
  // would prove nothing about the purchase having cleared it.
  ASSERT_TRUE(world().settle([&] { return planStored.isReady(); }));

  // Moving the virtual clock fires the delayed check without a real wait. The settle that follows
  // is still needed, since the check itself talks to the backend over TLS.
  world().advance(15s);
  ASSERT_TRUE(world().settle([&] { return world().shows(kPurchaseSuccessKey); })) << "the new service was found";
  toolkit::async::Future<std::optional<std::string>> plan = ReferralLinks::instance().pendingPlan();
  ASSERT_TRUE(world().settle([&] { return plan.isReady(); }));
  EXPECT_FALSE(plan.value().has_value()) << "the completed purchase cleared the invite plan";
  world().screenshot("web_checkout_success");
  // Four seconds let the overlay's time run out, after which the page closes by itself without a
  // tap.
  world().advance(4s);
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
  // The result is an optional, so a page closed without an answer would differ from this true.
  EXPECT_EQ(world().closed.value(), std::optional<bool>(true));
}

TEST_F(WebCheckoutTlsTest, UnpaidOrderKeepsThePendingMessageUntilTheUserReturnsHavingPaid) {
  OpenOnlyBrowser openOnly;
  // The launcher is replaced before the pay button is tapped, so the payment page goes to the
  // browser that leaves it unpaid.
  KorvelOutboundLinks::setContext({.launcher = &openOnly});
  openAmsterdam();
  pay();
  ASSERT_EQ(openOnly.opened.size(), 1u);
  EXPECT_EQ(message(), "checkout_pending");
  EXPECT_TRUE(world().page()._webMessageIsInfo) << "the way on is shown as a note, not in the error colour";

  world().advance(15s);
  // The expectations below are about things that must not happen, so they mean something only once
  // the check has ended. The wait is for the checking flag, not for a visible change, as none is
  // expected.
  world().settle([&] { return !world().page()._paymentReturnChecking; });
  EXPECT_TRUE(world().isOpen()) << "nothing paid: the page stays";
  EXPECT_FALSE(world().shows(kPurchaseSuccessKey));
  EXPECT_TRUE(world().shows(kOrderHandoffButtonKey)) << "the order can be finished on the website";
  world().screenshot("web_checkout_pending");

  // Coming back without paying changes nothing.
  world().page().didChangeAppLifecycleState(toolkit::ui::AppLifecycleState::resumed);
  world().settle([&] { return !world().page()._paymentReturnChecking; });
  EXPECT_TRUE(world().isOpen());

  // The user pays in the browser and comes back to the app.
  toolkit::async::Future<bool> paying = browser.launch(openOnly.opened[0]);
  // The link is the one the page handed out earlier, so the payment settles that order and makes
  // no new one. It has to be complete before the app is resumed, because the resume starts the
  // check that looks for it.
  ASSERT_TRUE(world().settle([&] { return paying.isReady(); }));
  ASSERT_TRUE(paying.value());
  world().page().didChangeAppLifecycleState(toolkit::ui::AppLifecycleState::resumed);
  // Either sign of success will do, so the test does not depend on catching the overlay while it
  // is still up.
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady() || world().shows(kPurchaseSuccessKey); }))
      << "the return after paying finds the service";
  world().advance(4s);
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }))
      << "the success closes the page";
  EXPECT_EQ(world().closed.value(), std::optional<bool>(true));
}

// Guards against taking a change in the account's services for a payment of this order. The
// order's invoice is still pending here, so a later paid-until date on some other service must not
// lead to success, neither by the timer nor on the return to the app.
TEST_F(WebCheckoutTlsTest, AnotherServiceRenewedMeanwhileIsNoPaymentOfTheUnpaidOrder) {
  OpenOnlyBrowser openOnly;
  KorvelOutboundLinks::setContext({.launcher = &openOnly});
  openAmsterdam();
  pay();
  ASSERT_EQ(openOnly.opened.size(), 1u);
  EXPECT_EQ(message(), "checkout_pending");

  // While the order waits unpaid, another service of the account is paid further.
  {
    // The inner block gives the lock back before the clock moves and the page's check asks for the
    // same state.
    auto lock = backend::lockState(server->serviceApi().state());
    // The pointer leads into the live state and is written through next, hence the fatal check.
    // Only the date changes: no service is added, so a check that merely compared the services
    // with those at opening would see this one as paid further.
    json::Json* other = server->serviceApi().state().service(lock, "1002");
    ASSERT_NE(other, nullptr);
    (*other)["paid_until"] = "2028-03-15T00:00:00Z";
  }
  world().advance(15s);
  world().settle([&] { return !world().page()._paymentReturnChecking; });
  EXPECT_TRUE(world().isOpen()) << "the order is still unpaid: the page stays";
  EXPECT_FALSE(world().shows(kPurchaseSuccessKey));

  // The resume is the second way into the return check, beside the timer, and must reach the same
  // verdict.
  world().page().didChangeAppLifecycleState(toolkit::ui::AppLifecycleState::resumed);
  world().settle([&] { return !world().page()._paymentReturnChecking; });
  EXPECT_TRUE(world().isOpen());
  EXPECT_FALSE(world().shows(kPurchaseSuccessKey)) << "nor on the return to the app";
}

TEST_F(WebCheckoutTlsTest, UnpaidOlderOrderHoldingThePromoIsToldBeforeThePaymentPageOpens) {
  OpenOnlyBrowser openOnly;
  KorvelOutboundLinks::setContext({.launcher = &openOnly});
  openAmsterdam();
  SubscriptionPageState& page = world().page();
  // The promo is put straight into the page's state instead of being typed and quoted. The amounts
  // agree with each other (999 less 200 is 799), and the quote is tied to the cart key of the page
  // as it stands at this point.
  page.rebuild([&] {
    page._trialSelected = false;
    page._promoCode = "SPRING20";
    page._promoQuote = PromoQuote::fromJson(json::Json{{"code", "SPRING20"},
                                                       {"original_minor", 999},
                                                       {"discount_minor", 200},
                                                       {"total_minor", 799},
                                                       {"currency", "USD"}},
                                            promoCartKey(page));
  });
  // Without a valid quote the order would go out with no code, and the refusal queued below would
  // not be about a promo at all.
  ASSERT_NE(validPromo(page), nullptr);
  backend::BackendAnswer unpaid = backend::refusal(409, "promo_already_used", "Held by another order");
  unpaid.body["reason"] = "unpaid_order";
  // One answer is queued, so it meets the first order call, the one with the code. The page's
  // second call, without the code, is handled by the backend itself and makes a real order.
  orders().queueOrderAnswer(unpaid);
  pay();

  EXPECT_TRUE(openOnly.opened.empty()) << "no payment page for an order without the code the user chose";
  EXPECT_EQ(message(), kPromoDroppedMessageKey);
  ASSERT_TRUE(world().shows("promo-requote-pay-without")) << "the user may pay without the code";
  // Two calls from a single tap: the one with the code was refused, and the one without it was
  // accepted but not yet opened for payment.
  ASSERT_EQ(orders().orders().size(), 2u);
  EXPECT_EQ(orders().orders()[0]["promo_code"], "SPRING20");
  EXPECT_FALSE(orders().orders()[1].contains("promo_code"));
  world().screenshot("web_checkout_promo_dropped");

  // Choosing to pay without it opens the payment of that same order.
  world().tap("promo-requote-pay-without");
  // Both conditions are needed: the link must have reached the browser and the attempt must have
  // ended before the calls are counted.
  ASSERT_TRUE(world().settle([&] { return !openOnly.opened.empty() && !world().page()._webBusy; }));
  EXPECT_EQ(bookSize(), 1) << "the order made without the code, not another";
  const std::vector<std::string> keys = orders().idempotencyKeys();
  // Three calls by now: with the code, without it, and the one made by choosing to pay. The last
  // repeats the key of the second, so the backend gives back the existing order and the book still
  // holds one.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2], keys[1]);
}

TEST_F(WebCheckoutTlsTest, UnknownOutcomeHoldsTheCheckoutAndNoSecondOrderStarts) {
  // A 503 does not tell whether an order was made, so the page can neither report a failure nor
  // start over. It has to hold the checkout.
  orders().queueOrderAnswer(backend::BackendAnswer{503, json::Json{{"status", "error"}}});
  openAmsterdam();
  pay();
  SubscriptionPageState& page = world().page();
  EXPECT_TRUE(page._checkoutHeld);
  EXPECT_EQ(page._heldMethod, page._webMethod);
  EXPECT_EQ(page._holdCause, "server_error");
  EXPECT_FALSE(page._webMessage) << "a held checkout is no failure";
  EXPECT_TRUE(browser.opened.empty());

  // The count is taken after the first attempt and not assumed, since what matters is that it does
  // not grow.
  const std::size_t received = orders().orders().size();
  // The checkout is started directly and not through the button, so the test covers the hold
  // inside the checkout itself and not just what the button allows. The future is dropped; the
  // busy flag tells when the call is over.
  startWebCheckout(page.self()).ignore();
  world().settle([&] { return !world().page()._webBusy; });
  EXPECT_EQ(orders().orders().size(), received) << "no order while the checkout is held";
}

TEST_F(WebCheckoutTlsTest, RefusalsOfTheOrderCallShowAsThePageShowsThem) {
  struct Case {
    std::string name;
    backend::BackendAnswer answer;
    // The web message after the attempt ("" none).
    std::string message;
    // When true, the refusal must show as the page's gateway state and not as a web message, which
    // is why that case expects an empty message.
    bool gatewayUnavailable = false;
    bool promoBlock = false;
  };
  // The cases differ in where the failure shows: the backend's own message, the gateway state, or
  // the generic error. The last one is a 200 whose payment link is the text "null", so a
  // successful status alone must not count as a usable order.
  const std::vector<Case> cases = {
      {"plain refusal", backend::refusal(422, "tariff_unavailable", "This plan is gone"), "This plan is gone"},
      {"gateway unavailable",
       backend::BackendAnswer{422, json::Json{{"status", "error"},
                                              {"error_code", "gateway_unavailable"},
                                              {"message", "Card payments are down"},
                                              {"data", json::Json{{"alternatives", json::Json::array({"paypal"})}}}}},
       "", true},
      {"order without a payment link",
       backend::BackendAnswer{200, json::Json{{"status", "success"},
                                              {"data", json::Json{{"paid", false},
                                                                  {"invoice_id", "inv-x"},
                                                                  {"service_id", "svc-x"},
                                                                  {"payment_url", "null"}}}}},
       "unexpected_error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new world and cleared keys, since SetUp runs once for the whole test and
    // the previous case's attempt would otherwise carry over.
    useWorld({"en", 1});
    clearCheckoutKeys();
    orders().queueOrderAnswer(c.answer);
    openAmsterdam();
    pay();
    SubscriptionPageState& page = world().page();
    const std::string shown = page._webMessage.value_or("");
    if (c.message == "unexpected_error") {
      // The generic error may be kept as its key or as the translated text, and either is
      // accepted.
      EXPECT_TRUE(shown == "unexpected_error" || shown == world().tr("unexpected_error")) << shown;
    } else {
      EXPECT_EQ(shown, c.message);
    }
    EXPECT_EQ(page._gatewayUnavailable.has_value(), c.gatewayUnavailable);
    EXPECT_TRUE(page._orderHandoffShown) << "the handoff is offered after a failed order";
    // The browser is shared by the whole loop, so a link opened in an earlier case would show here
    // too.
    EXPECT_TRUE(browser.opened.empty()) << "no payment page";
    world().advance(1s);
  }
}

TEST_F(WebCheckoutTlsTest, PaymentLinkThatIsNotHttpsWithAHostIsRefusedAndNeverLoggedWhole) {
  // Each link breaks the rule in its own way: a host but plain http, no host and a script scheme,
  // https with an empty host, and a file path. Each has the same marker word behind the scheme, so
  // a single search of the log covers them.
  const std::vector<std::string> hostile = {"http://pay.example.test/pay/inv-1?token=SECRET1",
                                            "javascript:alert('SECRET2')", "https:///pay/inv-3?token=SECRET3",
                                            "file:///etc/passwd?SECRET4"};
  for (const std::string& link : hostile) {
    SCOPED_TRACE(link);
    useWorld({"en", 1});
    clearCheckoutKeys();
    orders().queueOrderAnswer(backend::BackendAnswer{
        200,
        json::Json{
            {"status", "success"},
            {"data",
             json::Json{{"paid", false}, {"invoice_id", "inv-h"}, {"service_id", "svc-h"}, {"payment_url", link}}}}});
    // The capture starts before the page opens and ends with the loop's round, so it covers the
    // whole attempt for this link and nothing of the previous one.
    log::ScopedLogCapture captured;
    openAmsterdam();
    pay();
    EXPECT_TRUE(browser.opened.empty()) << "nothing opened";
    const std::string shown = world().page()._webMessage.value_or("");
    EXPECT_EQ(shown, checkoutFailureText(link)) << "a clear reason for the user";
    EXPECT_FALSE(captured.containsFragment("SECRET")) << "no part of the link's path or query in the log";
    EXPECT_TRUE(world().shows(kOrderHandoffButtonKey));
  }
}

// A desktop without a browser opener: the production launcher starts an opener that does not
// exist. The page says that the browser could not be opened and its launch alert shows the
// payment link with a button that copies it.
TEST_F(WebCheckoutTlsTest, WithoutABrowserOpenerThePageOffersThePaymentLinkToCopy) {
  // The opener's path does not exist, so starting it fails the way it would on a machine without
  // one. The launcher gets the tester's executor, so its result comes in while the world settles.
  plugins::LinuxUrlLauncher noOpener(world().tester().executor(), plugins::makeForkExecSpawner(),
                                     {.opener = "/nonexistent/korvel-xdg-open"});
  KorvelOutboundLinks::setContext({.launcher = &noOpener});
  openAmsterdam();
  pay();

  // The order is made before the browser is tried, so a failed launch leaves a real order behind.
  // That is why the user needs the link.
  ASSERT_EQ(orders().orders().size(), 1u) << "the order was made";
  EXPECT_EQ(message(), kBrowserUnavailableKey) << "not the generic error";
  // An untranslated key comes back as the key itself, so a difference proves that a text exists.
  EXPECT_NE(world().tr(kBrowserUnavailableKey), kBrowserUnavailableKey) << "a shipped text";
  EXPECT_TRUE(world().page()._orderHandoffShown);
  ASSERT_TRUE(world().settle([&] { return world().shows("url-launch-alert"); })) << "the launch alert";
  // The search is limited to texts inside the alert, so a link shown elsewhere on the page cannot
  // satisfy the test.
  const ui::Finder alertText = ui::find::descendant(ui::find::byKey(ui::ValueKey<std::string>::make("url-launch-alert")),
                                                    ui::find::byType<ui::Text>());
  std::string paymentUrl;
  for (int i = 0; i < static_cast<int>(alertText.count()); ++i) {
    const std::string& shown = world().tester().widget<ui::Text>(alertText.at(i)).props.data;
    EXPECT_EQ(shown.find("Android"), std::string::npos) << "a desktop's words: " << shown;
    const std::size_t at = shown.find("https://");
    if (at != std::string::npos) paymentUrl = shown.substr(at, shown.find('\n', at) - at);
  }
  ASSERT_NE(paymentUrl.find("/pay/"), std::string::npos) << "the alert shows the payment link";
  EXPECT_NE(world().tr("url_launch_failed"), "url_launch_failed") << "a shipped text";
  EXPECT_TRUE(world().showsText(world().tr("url_launch_failed", {{"url", paymentUrl}})))
      << "the link could not be opened, the browser may be missing, the link can be copied";

  world().tap(kLaunchAlertCopyKey);
  // Exact equality: the button copies the bare link, without the words around it.
  EXPECT_EQ(ui::clipboardOf(world().tester().binding()).text(), std::optional<std::string>(paymentUrl));
}

}  // namespace
}  // namespace korvel::app

namespace korvel::app {
namespace {

// Adds nothing to the fixture; the separate name lets the screenshot run be selected apart from
// the behaviour tests.
class WebCheckoutScreensTlsTest : public WebCheckoutTlsTest {};

// Walks three scenes for each combination of language and width: the website order view, the
// action bar before paying, and the action bar after a refused order.
TEST_F(WebCheckoutScreensTlsTest, ActionBarStatesAndTheWebsiteOrderViewInEnglishAndArabic) {
  struct Look {
    screen_testing::ScreenLook look;
    toolkit::ui::Size size;
  };
  const std::vector<Look> looks = {{{"en", 1}, subscription_testing::kNarrow},
                                   {{"ar", 1}, subscription_testing::kNarrow},
                                   {{"en", 1}, subscription_testing::kWide},
                                   {{"ar", 1}, subscription_testing::kWide}};
  for (const Look& l : looks) {
    SCOPED_TRACE(l.look.language);
    // A new world before each scene keeps the page and its messages from one scene out of the next
    // screenshot.
    useWorld(l.look, l.size);
    VpnPackage bare = catalogPackage("503");
    // Removing the prices from a catalog package leaves no web plan to choose, which is what leads
    // the page to the website order view.
    bare.pricing.clear();
    world().open({.package = bare, .countryCode = "fr", .cityId = "par"});
    ASSERT_TRUE(world().settle([&] { return world().shows(kWebsiteOrderViewKey); }))
        << "a package without web plans is ordered on the website";
    world().advance(1s);
    EXPECT_TRUE(world().shows(kOpenWebsiteKey));
    world().screenshot("website_order_view");

    useWorld(l.look, l.size);
    openAmsterdam();
    world().screenshot("web_action_bar_choosing");

    useWorld(l.look, l.size);
    // The previous look also tried an order, so its keys are dropped to make this attempt a fresh
    // one that takes the queued refusal.
    clearCheckoutKeys();
    orders().queueOrderAnswer(backend::refusal(422, "tariff_unavailable", "This plan is gone"));
    openAmsterdam();
    pay();
    EXPECT_TRUE(world().shows(kWebMessageKey));
    EXPECT_TRUE(world().shows(kOrderHandoffButtonKey));
    world().screenshot("web_action_bar_failed");
    world().advance(1s);
  }
}

}  // namespace
}  // namespace korvel::app
