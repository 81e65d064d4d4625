// A gift from purchase to redemption against the local HTTPS backend over real TLS: the pay
// button creates the gift and hands its payment page to the browser; the page asks for the
// gift's status after opening it and every 3 s (at most 60 times per opening, and again on
// every return to the app) until the gift is paid on the backend's loopback payment page, then
// hands it to the ready page; a cancelled payment returns to the form; a payment link that is
// not https with a host is never opened. Another account then redeems the gift's code, which
// the backend settles only on the third try (every 5 s). Timers run on the tester's virtual
// clock.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/card/gift_card_view.h"
#include "app/features/gifts/catalog/gift_catalog.h"
#include "app/services/gifts/gift_code.h"
#include "app/pages/gifts/tests/tls/local_calendar.h"
#include "app/pages/gifts/gift_redeem_page.h"
#include "app/pages/gifts/gifts_page.h"
#include "app/pages/gifts/ready/gift_pending_actions.h"
#include "app/pages/settings/change_location/picker/location_picker.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/checkout/page_parts/payment_link_card.h"
#include "app/pages/gifts/purchase/gift_purchase_page.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/pages/gifts/gift_ready_page.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/locations/full_package_list.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/page_world_driver.h"
#include "lib/json/reader.h"
#include "lib/text/url.h"
#include "lib/time/iso8601.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/pickers/date_picker_dialog.h"
#include "platform/toolkit/ui/widgets/pickers/time_picker_dialog.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/json_input.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using namespace screen_testing::page_world_names;
using namespace std::chrono_literals;

// Naming the page's state type lets the tests read and set its members through page(). The
// destructor takes the page down itself, before the base class is destroyed.
class PurchaseWorld : public screen_testing::PageWorldDriver<GiftPurchasePage, GiftPurchasePageState> {
 public:
  using PageWorldDriver::PageWorldDriver;
  ~PurchaseWorld() { takeDown(); }
  void open(GiftPurchasePageProps props) { openWidget(GiftPurchasePage::create(std::move(props))); }
};

// The state type is only the common base here, so the redeem tests judge the page by its keys and
// by what reaches the backend, not by its members.
class RedeemWorld : public screen_testing::PageWorldDriver<GiftRedeemPage, toolkit::ui::StateBase> {
 public:
  using PageWorldDriver::PageWorldDriver;
  ~RedeemWorld() { takeDown(); }
  void open(std::string code) { openWidget(GiftRedeemPage::create({.code = std::move(code)})); }
};

// Opens the gifts page as one pushed onto the navigator; the pages it opens in turn are found
// through the global finders or closed with closeTop().
class HubWorld : public screen_testing::PageWorldDriver<GiftsPage, toolkit::ui::StateBase> {
 public:
  using PageWorldDriver::PageWorldDriver;
  ~HubWorld() { takeDown(); }
  void open() { openWidget(GiftsPage::create({.pushed = true})); }
};

// A browser that takes the payment page and pays nothing (the user has not paid yet).
class OpenOnlyBrowser final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    // Each link is recorded before the answer, so the size of the list is the number of openings
    // and the test can pay through the recorded link later.
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(true);
  }
  std::vector<std::string> opened;
};

// A desktop without a browser: the launch is refused.
class NoBrowser final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    tried.push_back(std::move(url));
    // canLaunch() says yes and only the launch itself fails, so the page has to judge by the
    // result of the launch.
    return toolkit::async::makeReadyFuture(false);
  }
  std::vector<std::string> tried;
};

// Keeps one backend and up to three page worlds per test. The worlds are held by pointer so that a
// test can end one page, change the account or the catalogue, and open the next against the same
// backend record.
class GiftFlowTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // With active false nothing below is installed, and TearDown() skips the matching part in the
    // same way.
    if (!active) return;
    KorvelOutboundLinks::setContext({.launcher = &browser});
    // This hook is static and captures the fixture, so it outlives a single page; TearDown() has
    // to replace it before the fixture is gone.
    GiftRedeemPage::refreshVpnList = [this] {
      ++refreshes;
      return toolkit::async::makeReadyFuture();
    };
  }
  void TearDown() override {
    if (active) {
      // The pages go first, while the backend, the hook and the link context they may still use
      // are in place. Only then are the hook and the context reset and the cached package list
      // dropped, so that nothing of this test carries over to the next.
      purchase.reset();
      redeem.reset();
      hub.reset();
      GiftRedeemPage::refreshVpnList = [] { return toolkit::async::makeReadyFuture(); };
      KorvelOutboundLinks::setContext({});
      forgetCachedFullPackageListForTesting();
    }
    SignedInTlsTest::TearDown();
  }

  backend::ServiceApiState& state() { return server->serviceApi().state(); }

  // The purchase page for a new gift, as the gifts page opens it, ready to pay.
  void openPurchase() {
    // The page takes the catalogue as a property and does not start without one, so it is fetched
    // from the backend first. A failed ASSERT in a helper leaves only the helper; the test body
    // goes on after it.
    DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
    ASSERT_TRUE(catalog.isSuccess()) << catalog.message().value_or("");
    purchase = std::make_unique<PurchaseWorld>();
    purchase->open({.catalog = *catalog.data(), .checkout = {.route = CheckoutRoute::gateway, .reason = CheckoutReason::serverFlag}});
    ASSERT_TRUE(purchase->settle([&] { return purchase->isOpen() && purchase->shows(GiftPurchasePage::kPayKey); }));
  }
  // Names the recipient and pays; the page has created the gift and waits.
  void pay() {
    // The name is set on the field's controller, not typed, so no focus is needed.
    purchase->page()._recipientName->setText("Leo");
    purchase->tap(GiftPurchasePage::kPayKey);
    // There are two ways to be done: the page is no longer busy, or it has closed because the gift
    // was paid at once and the ready page took its place. isOpen() is asked first, so that page()
    // is not read once the page is gone.
    ASSERT_TRUE(purchase->settle([&] { return !purchase->isOpen() || !purchase->page()._busy; }));
  }
  // Gives 0 while the page holds no created gift. It reads the open page, so a test that needs the
  // id after the hand-over must store it beforehand or take it from the payment link.
  long long giftId() { return purchase->page()._created ? purchase->page()._created->giftId : 0; }
  // Counts requests for this one gift's path; loads of the list go to "/gifts" and are not
  // included.
  int checks(long long id) { return static_cast<int>(server->requestCount("GET", "/gifts/" + std::to_string(id))); }
  json::Json stored(long long id) {
    // Each call takes a new snapshot of the backend's record, so calls before and after a payment
    // see different states. An id that is not in the record gives an empty Json.
    const json::Json record = backend::GiftRoutes::snapshot(state());
    for (const json::Json& gift : record["gifts"]) {
      if (gift["id"] == id) return gift;
    }
    return json::Json();
  }
  json::Json lastBody(const std::string& method, const std::string& route) {
    const auto seen = server->requests();
    // Searches from the newest request backwards, since a route may have been called several
    // times, as the redeem route is. A body that can't be read within 65536 bytes gives an empty
    // Json instead of a failure.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
      if (it->method == method && it->route == route) return json::readBounded(it->body, 1 << 16).value_or(json::Json());
    }
    return json::Json();
  }

  // Counts from the tester's virtual clock, the one the page runs on, and not from the machine's
  // clock, so expected moments agree with those the pickers produce.
  time::WallTime localMoment(int daysAhead, int hour, int minute) {
    return testing::localMoment(purchase->tester().clock().wallNow(), daysAhead, hour, minute);
  }
  // The reference points into the widget itself, so read it at once and do not keep it across a
  // step that may rebuild the page.
  const toolkit::ui::SemanticsProps& semanticsOf(const std::string& k) {
    return purchase->tester().widget<toolkit::ui::Semantics>(find::byKey(key(k))).props;
  }
  bool chipSelected(const std::string& k) {
    return purchase->tester().widget<toolkit::ui::ChoiceChip>(find::byKey(key(k))).props.selected;
  }
  // The 300 ms of virtual time after the key let a dialog finish closing, so callers can check
  // right away that it is gone.
  void press(toolkit::ui::LogicalKey k) {
    purchase->tester().sendKeyEvent(k);
    purchase->advance(300ms);
  }
  void type(const std::string& digits) {
    // One key press per character, so "1830" is four presses and moves the clock on by 1.2 s. The
    // cast suits plain ASCII only.
    for (char c : digits) press(toolkit::ui::LogicalKey::character(static_cast<char32_t>(c)));
  }
  // Opens the date picker from the delivery's date chip.
  void openDatePicker() {
    // The date chip is on screen only while delivery is switched on, so the switch has to be
    // tapped before this is called.
    purchase->tap(GiftPurchasePage::kDeliveryDateKey);
    ASSERT_TRUE(purchase->settle([&] { return purchase->shows(toolkit::ui::kDatePickerKey); }));
  }

  OpenOnlyBrowser browser;
  std::unique_ptr<PurchaseWorld> purchase;
  std::unique_ptr<RedeemWorld> redeem;
  std::unique_ptr<HubWorld> hub;
  // Raised by the refreshVpnList hook, once per call.
  int refreshes = 0;
};

TEST_F(GiftFlowTlsTest, PaidOnTheLoopbackPaymentPageTheStatusCheckHandsTheGiftToTheReadyPage) {
  openPurchase();
  pay();
  ASSERT_EQ(browser.opened.size(), 1u) << "the browser got the payment page";
  const std::optional<text::Url> url = text::Url::parse(browser.opened[0]);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->schemeLower(), "https");
  // Taken now because the hand-over removes the page that giftId() reads.
  const long long id = giftId();
  EXPECT_EQ(url->path(), "/pay/gift/" + std::to_string(id));
  EXPECT_EQ(purchase->page()._stage, GiftPurchasePageState::Stage::waiting);
  EXPECT_TRUE(purchase->shows(GiftPurchasePage::kWaitingKey));

  const json::Json body = lastBody("POST", "/gifts");
  EXPECT_EQ(body["term_months"], 3) << "the three-month term is chosen at start";
  EXPECT_EQ(body["payment_method"], purchase->page()._method);
  EXPECT_EQ(body["recipient_name"], "Leo");
  EXPECT_FALSE(body.contains("billing")) << "a one-off gift";
  EXPECT_FALSE(body.contains("delivery"));
  EXPECT_EQ(stored(id)["status"], "pending_payment");

  // The clock has not been moved since the opening, so this check can't come from the three-second
  // timer.
  ASSERT_TRUE(purchase->settle([&] { return checks(id) == 1; })) << "one check right after opening the page";
  purchase->advance(3s);
  ASSERT_TRUE(purchase->settle([&] { return checks(id) == 2; })) << "and one every three seconds";
  EXPECT_TRUE(purchase->isOpen()) << "still unpaid: the page waits";

  // The user pays on the gateway's (the backend's loopback) page.
  app::testing::FakeBrowser payer;
  // The payment is made by a separate browser object, outside the app. The page learns of it only
  // from the backend, through its next status check.
  toolkit::async::Future<bool> paying = payer.launch(browser.opened[0]);
  ASSERT_TRUE(purchase->settle([&] { return paying.isReady(); }));
  ASSERT_TRUE(paying.value()) << "the payment page answered " << payer.pageStatus;
  EXPECT_EQ(stored(id)["status"], "paid");

  purchase->advance(3s);
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(GiftReadyPage::kPageKey); })) << "the next check found it paid";
  // The extra second lets the transition to the ready page end, after which the purchase page is
  // really gone.
  purchase->advance(1s);
  EXPECT_FALSE(purchase->isOpen()) << "the ready page replaced the purchase page";
  EXPECT_EQ(purchase->navigator().currentRoute()->settings().name, GiftReadyPage::kRouteName);
  // The backend stores the bare code and the page shows it grouped, so the stored one is formatted
  // before the two are compared.
  EXPECT_EQ(purchase->textOf(GiftReadyPage::kCodeKey), GiftCode::format(stored(id)["code"].get<std::string>()));
  const int settled = checks(id);
  // Nine seconds are three check periods, so a timer left running would show up as extra requests.
  purchase->advance(9s);
  purchase->settle([] { return true; });
  EXPECT_EQ(checks(id), settled) << "no check after the hand-over";
  purchase->screenshot("gift_ready_paid");
}

TEST_F(GiftFlowTlsTest, TheStatusIsAskedAtMostSixtyTimesPerOpeningAndOnEveryReturnToTheApp) {
  openPurchase();
  // The first press comes before a name is set and already starts the creation; pay() then sets
  // the name and presses again. The page must let the second press pass without another POST.
  purchase->tap(GiftPurchasePage::kPayKey);
  pay();  // a second press while the first runs
  EXPECT_EQ(server->requestCount("POST", "/gifts"), 1u) << "one gift for two quick presses";
  const long long id = giftId();
  ASSERT_TRUE(purchase->settle([&] { return checks(id) == 1; }));
  // With 60 checks this is 180 s plus 30 s to spare, enough for ten more ticks that must not come.
  // The check made right after the opening is not part of the 60, so the total is 61.
  purchase->advance(GiftPurchasePage::kMaxChecks * 3s + 30s);
  ASSERT_TRUE(purchase->settle([&] { return checks(id) == 1 + GiftPurchasePage::kMaxChecks; }));
  purchase->advance(30s);
  purchase->settle([] { return true; });
  EXPECT_EQ(checks(id), 1 + GiftPurchasePage::kMaxChecks) << "the periodic check has stopped";
  EXPECT_TRUE(purchase->shows(GiftPurchasePage::kCheckKey)) << "the user can still ask";

  // The lifecycle change is handed to the page directly. From here the totals are 62 after the
  // return, 63 after the button, 64 after the page is opened again and 65 after the next tick.
  purchase->page().didChangeAppLifecycleState(toolkit::ui::AppLifecycleState::resumed);
  ASSERT_TRUE(purchase->settle([&] { return checks(id) == 2 + GiftPurchasePage::kMaxChecks; })) << "back in the app: one check";
  purchase->tap(GiftPurchasePage::kCheckKey);
  ASSERT_TRUE(purchase->settle([&] { return checks(id) == 3 + GiftPurchasePage::kMaxChecks; })) << "on request";

  purchase->tap(GiftPurchasePage::kReopenKey);
  // Waits for both effects of the button, the second launch and the check that follows it, so that
  // the tick below is counted on its own.
  ASSERT_TRUE(purchase->settle([&] { return browser.opened.size() == 2 && checks(id) == 4 + GiftPurchasePage::kMaxChecks; }));
  purchase->advance(3s);
  ASSERT_TRUE(purchase->settle([&] { return checks(id) == 5 + GiftPurchasePage::kMaxChecks; }))
      << "opening the payment page again restarts the periodic check";
}

TEST_F(GiftFlowTlsTest, ACancelledPaymentReturnsToTheFormWithItsInputs) {
  app::testing::FakeBrowser cancelling;
  // Set before the pay press, because this browser settles the payment page as soon as it is
  // launched.
  cancelling.outcome = "canceled";
  KorvelOutboundLinks::setContext({.launcher = &cancelling});
  openPurchase();
  pay();
  ASSERT_EQ(cancelling.opened.size(), 1u);
  ASSERT_TRUE(purchase->settle([&] { return purchase->page()._stage == GiftPurchasePageState::Stage::form; }));
  // With the gift dropped, giftId() gives 0 again and the page holds nothing left to check.
  EXPECT_FALSE(purchase->page()._created.has_value());
  EXPECT_EQ(purchase->page()._error, purchase->tr("gift_payment_canceled"));
  EXPECT_EQ(purchase->page()._recipientName->text(), "Leo") << "the form keeps what was typed";
  EXPECT_TRUE(purchase->shows(GiftPurchasePage::kErrorKey));
}

TEST_F(GiftFlowTlsTest, APaymentLinkThatIsNotHttpsWithAHostIsNeverOpened) {
  // One link has the wrong scheme, one has https but an empty host, and two are not web links at
  // all. The second is why a test of the scheme alone would not do.
  for (const char* link : {"http://127.0.0.1/pay/gift/77", "https:///pay/gift/77", "javascript:alert(1)", "file:///etc/passwd"}) {
    SCOPED_TRACE(link);
    // A fixed answer replaces the backend's own, since the backend would hand out a proper payment
    // page.
    server->setRoute("POST", "/gifts", json::Json{{"status", "success"}, {"data", {{"gift_id", 77}, {"payment_url", link}}}}.dump());
    openPurchase();
    pay();
    EXPECT_TRUE(browser.opened.empty()) << "nothing opened";
    EXPECT_EQ(purchase->page()._stage, GiftPurchasePageState::Stage::waiting) << "the page waits and checks as usual";
    // A refused link must not show up in the log either, so each formatted line is searched for
    // it.
    for (const std::string& line : purchase->logs().formatted()) EXPECT_EQ(line.find(link), std::string::npos) << line;
    // The assignment in openPurchase() builds the new world before it destroys the old one, so
    // without this reset two worlds would exist at once on the next pass.
    purchase.reset();
  }
}

TEST_F(GiftFlowTlsTest, WithoutABrowserTheWaitingPageOffersThePaymentLinkToCopy) {
  NoBrowser none;
  KorvelOutboundLinks::setContext({.launcher = &none});
  openPurchase();
  pay();
  ASSERT_EQ(none.tried.size(), 1u) << "the browser was asked";
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(PaymentLinkCard::kCopyKey); }))
      << "the user is given the link, not only told to finish in a browser";
  EXPECT_FALSE(purchase->showsText(purchase->tr("gift_waiting_payment_hint")))
      << "no hint that sends the user to a browser that did not open";
  EXPECT_TRUE(purchase->showsText(purchase->tr("checkout_browser_unavailable")));
  purchase->screenshot("gift_waiting_no_browser");
  purchase->tap(PaymentLinkCard::kCopyKey);
  // The clipboard must hold exactly the link that the browser refused, not a shortened or
  // reformatted one.
  EXPECT_EQ(toolkit::ui::clipboardOf(purchase->tester().binding()).text(), std::optional<std::string>(none.tried[0]));
  EXPECT_TRUE(purchase->shows(GiftPurchasePage::kCheckKey)) << "the page still checks the payment";

  // A browser appears: opening the page again hands it over and the link goes.
  KorvelOutboundLinks::setContext({.launcher = &browser});
  // The launcher was swapped while the page was open, and the tap must reach the new one, so the
  // page may not hold on to the launcher it started with.
  purchase->tap(GiftPurchasePage::kReopenKey);
  ASSERT_TRUE(purchase->settle([&] { return browser.opened.size() == 1 && !purchase->shows(PaymentLinkCard::kCopyKey); }));
  EXPECT_TRUE(purchase->showsText(purchase->tr("gift_waiting_payment_hint")));
}

TEST_F(GiftFlowTlsTest, AnotherAccountRedeemsTheBoughtGiftOnlyWhenItPressesActivate) {
  // This browser pays as soon as it is launched, so pay() can end with the purchase page already
  // replaced by the ready page.
  app::testing::FakeBrowser payer;
  KorvelOutboundLinks::setContext({.launcher = &payer});
  openPurchase();
  pay();
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(GiftReadyPage::kPageKey); }));
  // The page state is gone after the hand-over, so the id is read from the last part of the
  // payment link: a link ending in "/pay/gift/12" gives 12. With no link it falls back to 0, which
  // matches no gift.
  const long long id = payer.opened.empty() ? 0 : std::stoll(payer.opened[0].substr(payer.opened[0].rfind('/') + 1));
  const std::string code = stored(id)["code"];
  // The buyer's page is taken down before the account changes, so it can't react to the new tokens
  // or send requests of its own.
  purchase.reset();

  // The place catalogue has a recommended country with a city to preselect.
  json::Json countries = backend::readJsonFile(std::filesystem::path(backend::BackendSettings{}.fixturesDir) / "packages_full_list.json")["data"];
  // Marking "de" as recommended makes the place step preselect it; the group_id in the redeem
  // request below shows that the choice arrived.
  for (json::Json& country : countries) {
    if (country["id"] == "de") country["recommended"] = true;
  }
  server->serviceApi().module<backend::CatalogueRoutes>().setCatalogue(std::move(countries));
  // Needed after the catalogue has changed: a package list cached earlier would hide the
  // recommended country.
  forgetCachedFullPackageListForTesting();
  MyAPI::_adoptTokens(app::testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  // The first two tries leave the gift unsettled and the third completes it, which makes tries at
  // 0, 5 and 10 s after the press.
  backend::GiftRoutes::settleAfter(state(), 2);

  redeem = std::make_unique<RedeemWorld>();
  redeem->open(code);
  ASSERT_TRUE(redeem->settle([&] { return redeem->shows(GiftRedeemPage::kClaimKey); }));
  redeem->screenshot("gift_redeem_card_tls");
  redeem->tap(GiftRedeemPage::kClaimKey);
  ASSERT_TRUE(redeem->settle([&] { return find::byType<LocationPicker>().exists(); })) << "the place step, a place chosen";
  // Ten seconds would cover two retry periods, so a redemption that started on its own would be
  // seen.
  redeem->advance(10s);
  redeem->settle([] { return true; });
  EXPECT_EQ(server->requestCount("POST", "/gifts/redeem"), 0u) << "nothing is redeemed before the press";

  redeem->tap(GiftRedeemPage::kActivateKey);
  ASSERT_TRUE(redeem->settle([&] { return server->requestCount("POST", "/gifts/redeem") == 1; }));
  // One second short of the retry period, so the count must still be 1; the next second completes
  // the five.
  redeem->advance(4s);
  redeem->settle([] { return true; });
  EXPECT_EQ(server->requestCount("POST", "/gifts/redeem"), 1u) << "the next try waits five seconds";
  redeem->advance(1s);
  ASSERT_TRUE(redeem->settle([&] { return server->requestCount("POST", "/gifts/redeem") == 2; }));
  redeem->advance(5s);
  ASSERT_TRUE(redeem->settle([&] { return redeem->shows(GiftRedeemPage::kSuccessKey); })) << "settled on the third try";
  EXPECT_EQ(server->requestCount("POST", "/gifts/redeem"), 3u);
  EXPECT_EQ(stored(id)["status"], "activated");
  EXPECT_EQ(stored(id)["redeemed_by"], "2002");
  EXPECT_EQ(lastBody("POST", "/gifts/redeem")["group_id"], "de");
  // Three tries were made, but the reload happens once, for the one that succeeded.
  EXPECT_EQ(refreshes, 1) << "the home screen's services reload";
  redeem->screenshot("gift_redeem_done_tls");
}

TEST_F(GiftFlowTlsTest, TheGiftsPageListsTheAccountsGiftsOpensATypedCodeAndDeletesAnUnpaidGift) {
  // The gifts are put straight into the backend's record, without a purchase. The second names no
  // status, and the checks below rely on it not being listed as unpaid.
  const long long unpaid = backend::GiftRoutes::addGift(state(), {{"owner", kOwner}, {"status", "pending_payment"}})["id"];
  const long long paid = backend::GiftRoutes::addGift(state(), {{"owner", kOwner}, {"term_months", 12}, {"recipient_name", "Mia"}})["id"];
  const std::string code = stored(paid)["code"];
  hub = std::make_unique<HubWorld>();
  hub->open();
  ASSERT_TRUE(hub->settle([&] { return hub->shows(GiftsPage::rowKey(unpaid)) && hub->shows(GiftsPage::rowKey(paid)); }));
  EXPECT_TRUE(hub->shows(GiftsPage::kBuyKey)) << "the catalogue sells gifts";
  EXPECT_TRUE(hub->shows(GiftPendingRowActions::payKey(unpaid)));
  EXPECT_FALSE(hub->shows(GiftPendingRowActions::payKey(paid)));
  hub->screenshot("gifts_page");

  // Eight characters are too few for a code; the valid one typed below goes on after its eighth.
  hub->tester().enterText(find::byKey(key(GiftsPage::kCodeInputKey)), "abcd-1234");
  hub->tap(GiftsPage::kCodeOpenKey);
  // Gives a page transition time to happen, so that finding no redeem page afterwards means
  // something.
  hub->advance(400ms);
  EXPECT_TRUE(hub->showsText(hub->tr("gift_code_invalid")));
  EXPECT_FALSE(find::byType<GiftRedeemPage>().exists()) << "an invalid code never leaves the page";

  // Spreads uneven separators through the code and lowers its case: ABCD2345EFGH6789 would be
  // typed as "abcd - 2345-efgh6789". The redeem page must still get the stored form.
  std::string typed = code.substr(0, 4) + " - " + code.substr(4, 4) + "-" + code.substr(8);
  // The cast to unsigned char is required, as std::tolower is undefined for negative values other
  // than EOF.
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  hub->tester().enterText(find::byKey(key(GiftsPage::kCodeInputKey)), typed);
  hub->tap(GiftsPage::kCodeOpenKey);
  hub->advance(400ms);
  ASSERT_TRUE(find::byType<GiftRedeemPage>().exists());
  EXPECT_EQ(hub->tester().widget<GiftRedeemPage>(find::byType<GiftRedeemPage>()).props.code, code) << "normalised";
  EXPECT_EQ(server->requestCount("POST", "/gifts/redeem"), 0u) << "opening a code redeems nothing";
  hub->closeTop();
  hub->settle([] { return true; });

  hub->tap(GiftPendingRowActions::deleteKey(unpaid));
  ASSERT_TRUE(hub->settle([&] { return hub->shows(kGiftDeleteConfirmKey); })) << "asks first";
  hub->tap(kGiftDeleteConfirmKey);
  // The row may go only after the confirmation; the other row and the single DELETE request show
  // that just this gift was removed.
  ASSERT_TRUE(hub->settle([&] { return !hub->shows(GiftsPage::rowKey(unpaid)); })) << "deleted and reloaded";
  EXPECT_TRUE(hub->shows(GiftsPage::rowKey(paid)));
  EXPECT_EQ(server->requestCount("DELETE", "/gifts/" + std::to_string(unpaid)), 1u);

  // Another account: the list goes at once and the new account's (empty) one comes.
  MyAPI::_adoptTokens(app::testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  // Waits for the empty-list text and not merely for the old row to vanish, since the list is
  // cleared before the new account's answer comes.
  ASSERT_TRUE(hub->settle([&] { return hub->showsText(hub->tr("gift_my_empty")); }));
  EXPECT_FALSE(hub->shows(GiftsPage::rowKey(paid)));
}

TEST_F(GiftFlowTlsTest, BuyingFromTheGiftsPageOpensThePurchaseWithTheCatalogueAndReloadsOnReturn) {
  hub = std::make_unique<HubWorld>();
  hub->open();
  ASSERT_TRUE(hub->settle([&] { return hub->shows(GiftsPage::kBuyKey); }));
  // The baseline for two comparisons: the tap on the buy button must raise this count before the
  // purchase page opens, and the return must raise it once more.
  const std::size_t lists = server->requestCount("GET", "/gifts");
  hub->tap(GiftsPage::kBuyKey);
  ASSERT_TRUE(hub->settle([&] { return find::byType<GiftPurchasePage>().exists(); }));
  // A reference into the open page's properties, so it is used up before closeTop() below removes
  // that page.
  const GiftPurchasePageProps& props = hub->tester().widget<GiftPurchasePage>(find::byType<GiftPurchasePage>()).props;
  EXPECT_EQ(props.catalog.terms.size(), 3u);
  EXPECT_EQ(props.source, "gifts_page");
  EXPECT_EQ(props.checkout.route, CheckoutRoute::gateway);
  // No gift is passed, so this is a new purchase and not an unpaid one being resumed.
  EXPECT_FALSE(props.gift.has_value());
  const std::size_t opened = server->requestCount("GET", "/gifts");
  EXPECT_GT(opened, lists) << "a full load before the purchase page";
  hub->closeTop();
  ASSERT_TRUE(hub->settle([&] { return server->requestCount("GET", "/gifts") > opened; })) << "reloaded on return";

  // Gifts switched off: the reason instead of the buy button, and no retry.
  json::Json off = backend::GiftRoutes::catalog();
  // Changes a copy of the backend's default catalogue; it takes effect only with setCatalog() and
  // is read by the page opened afterwards.
  off["enabled"] = false;
  backend::GiftRoutes::setCatalog(state(), off);
  // Ends the old world first, because the assignment below would build the new one while the old
  // still exists.
  hub.reset();
  hub = std::make_unique<HubWorld>();
  hub->open();
  ASSERT_TRUE(hub->settle([&] { return hub->shows(GiftsPage::kAvailabilityKey); }));
  EXPECT_TRUE(hub->showsText(hub->tr("gift_buy_disabled")));
  EXPECT_FALSE(hub->shows(GiftsPage::kRetryKey));
  EXPECT_FALSE(hub->shows(GiftsPage::kBuyKey));
}

TEST_F(GiftFlowTlsTest, ARenewingGiftIsPaidWithOneOfItsOwnMethods) {
  json::Json renewing = backend::GiftRoutes::catalog();
  renewing["subscription"] = {{"enabled", true}, {"methods", json::Json::array({"paypal"})}};
  backend::GiftRoutes::setCatalog(state(), renewing);
  openPurchase();
  ASSERT_TRUE(purchase->shows(GiftPurchasePage::billingKey("subscription"))) << "a renewing gift is sold";
  // Forces the method that the subscription does not take. Without this the page might already
  // stand on paypal, and the switch would prove nothing.
  purchase->page().setState([&] { purchase->page()._method = "stripe_card"; });
  purchase->tap(GiftPurchasePage::billingKey("subscription"));
  purchase->advance(300ms);
  EXPECT_EQ(purchase->page()._method, "paypal") << "the first of the subscription's methods";
  EXPECT_EQ(purchase->page()._methods.size(), 1u);
  purchase->tap(GiftPurchasePage::billingKey("once"));
  purchase->advance(300ms);
  // paypal is allowed for a one-off gift too, so nothing forces a change; the method moves only
  // when the current one is not offered.
  EXPECT_EQ(purchase->page()._method, "paypal") << "switching back keeps the chosen method";
  EXPECT_EQ(purchase->page()._methods.size(), 2u);
  // Chooses the subscription again, since the billing that is selected at the press is the one
  // sent.
  purchase->tap(GiftPurchasePage::billingKey("subscription"));
  purchase->advance(300ms);
  pay();
  const json::Json body = lastBody("POST", "/gifts");
  EXPECT_EQ(body["billing"], "subscription");
  EXPECT_EQ(body["payment_method"], "paypal");
  EXPECT_EQ(stored(giftId())["billing"], "subscription");
}

TEST_F(GiftFlowTlsTest, ALaterDeliveryMomentIsPickedOnTheDateAndTimePickersAndSentInUtc) {
  namespace ui = toolkit::ui;
  openPurchase();
  purchase->tap(GiftPurchasePage::kDeliverySwitchKey);
  purchase->advance(300ms);
  ASSERT_TRUE(purchase->shows(GiftPurchasePage::kDeliveryNowKey));
  ASSERT_TRUE(purchase->shows(GiftPurchasePage::kDeliveryDateKey));
  purchase->tester().enterText(find::byKey(key(GiftPurchasePage::kDeliveryEmailKey)), "mia@example.test");
  EXPECT_TRUE(chipSelected(GiftPurchasePage::kDeliveryNowKey)) << "at once, until a moment is chosen";
  EXPECT_FALSE(chipSelected(GiftPurchasePage::kDeliveryDateKey));
  EXPECT_TRUE(purchase->showsText(purchase->tr("gift_delivery_pick_date")));

  // The date picker runs from today and starts at tomorrow; dismissing it changes nothing.
  const ui::CalendarDay today = testing::localDay(purchase->tester().clock().wallNow());
  // Tomorrow is the picker's starting day and also decides which month it shows first, so the
  // expected month below is derived from it and not from today.
  const ui::CalendarDay tomorrow = ui::addDays(today, 1);
  openDatePicker();
  EXPECT_TRUE(semanticsOf(ui::datePickerDayKey(tomorrow)).selected);
  // Yesterday's cell can be checked only if the month shown holds it. On 31 March the picker opens
  // on April, and on 1 March yesterday lies in February; both are skipped.
  if (today.month() == tomorrow.month() && today.day() > std::chrono::day(1)) {
    EXPECT_EQ(semanticsOf(ui::datePickerDayKey(ui::addDays(today, -1))).enabled, std::optional<bool>(false));
  }
  press(ui::LogicalKey::escape);
  EXPECT_FALSE(purchase->shows(ui::kTimePickerKey)) << "no time without a day";
  EXPECT_FALSE(purchase->page()._sendAt.has_value());
  EXPECT_TRUE(chipSelected(GiftPurchasePage::kDeliveryNowKey));

  // The 14th of next month; the time picker starts at 09:00 and dismissing it keeps 09:00.
  openDatePicker();
  purchase->tap(ui::kDatePickerNextKey);
  // The next button moves on from the month of tomorrow. With today at 31 January the picker opens
  // on February and goes to March, while counting from today would give February. The 14th exists
  // in each month.
  const ui::CalendarDay chosen = ui::addMonths(tomorrow, 1).year() / ui::addMonths(tomorrow, 1).month() / std::chrono::day(14);
  purchase->tap(ui::datePickerDayKey(chosen));
  purchase->tap(ui::kDatePickerConfirmKey);
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(ui::kTimePickerKey); }));
  EXPECT_EQ(semanticsOf(ui::kTimePickerHourKey).value, "09");
  EXPECT_EQ(semanticsOf(ui::kTimePickerMinuteKey).value, "00");
  // Leaving the time picker gives up only the time: the chosen day stays, with 09:00. Leaving the
  // date picker, as above, sets no moment at all.
  press(ui::LogicalKey::escape);
  ASSERT_FALSE(purchase->shows(ui::kTimePickerKey));
  EXPECT_TRUE(chipSelected(GiftPurchasePage::kDeliveryDateKey));
  EXPECT_FALSE(chipSelected(GiftPurchasePage::kDeliveryNowKey));
  EXPECT_FALSE(purchase->showsText(purchase->tr("gift_delivery_pick_date")));
  EXPECT_GT(find::text("09:00", true).count(), 0) << "the chip shows the moment";
  // Going through sys_days makes this a true count of days across the month's end: from 20 March
  // to 14 April it is 25.
  const int daysToChosen = static_cast<int>((std::chrono::sys_days(chosen) - std::chrono::sys_days(today)).count());
  EXPECT_EQ(purchase->page()._sendAt, localMoment(daysToChosen, 9, 0));

  // Again: both pickers start at the chosen moment; 18:30 is typed.
  openDatePicker();
  EXPECT_TRUE(semanticsOf(ui::datePickerDayKey(chosen)).selected);
  purchase->tap(ui::kDatePickerConfirmKey);
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(ui::kTimePickerKey); }));
  // The four digits fill the hour and then the minute with no key between them to move on, giving
  // 18:30.
  type("1830");
  purchase->tap(ui::kTimePickerConfirmKey);
  ASSERT_TRUE(purchase->settle([&] { return !purchase->shows(ui::kTimePickerKey); }));
  EXPECT_GT(find::text("18:30", true).count(), 0);
  purchase->screenshot("gift_purchase_delivery_later");
  openDatePicker();
  // Enter confirms what the picker already shows, here and in the time picker, so a pass without
  // changes must leave the moment as it was.
  press(ui::LogicalKey::enter);
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(ui::kTimePickerKey); }));
  EXPECT_EQ(semanticsOf(ui::kTimePickerHourKey).value, "18") << "the chosen time, not 09:00";
  EXPECT_EQ(semanticsOf(ui::kTimePickerMinuteKey).value, "30");
  press(ui::LogicalKey::enter);
  ASSERT_TRUE(purchase->settle([&] { return !purchase->shows(ui::kTimePickerKey); }));
  EXPECT_EQ(purchase->page()._sendAt, localMoment(daysToChosen, 18, 30));

  // Switching the delivery off and on keeps the address and the moment.
  purchase->tap(GiftPurchasePage::kDeliverySwitchKey);
  purchase->advance(300ms);
  EXPECT_FALSE(purchase->shows(GiftPurchasePage::kDeliveryDateKey));
  purchase->tap(GiftPurchasePage::kDeliverySwitchKey);
  purchase->advance(300ms);
  // The fields leave the screen with the switch, but their values live in the page's state, so
  // they are back when it is turned on again.
  EXPECT_TRUE(chipSelected(GiftPurchasePage::kDeliveryDateKey));
  EXPECT_EQ(purchase->page()._email->text(), "mia@example.test");

  pay();
  const std::string sendAt = time::formatIso8601(localMoment(daysToChosen, 18, 30));
  // The form "2026-12-18T07:00:00.000Z" has 24 characters; the ending shows that seconds and
  // milliseconds are zero, as only hour and minute can be picked.
  EXPECT_TRUE(sendAt.size() == 24 && sendAt.ends_with(":00.000Z")) << sendAt;
  EXPECT_EQ(lastBody("POST", "/gifts")["delivery"], json::Json({{"email", "mia@example.test"}, {"send_at", sendAt}}))
      << "the moment in UTC, no copy";
  const json::Json delivery = stored(giftId())["delivery"];
  EXPECT_EQ(delivery["send_at"], sendAt);
  EXPECT_EQ(delivery["status"], "scheduled");
}

TEST_F(GiftFlowTlsTest, TheNowChipForgetsTheMomentAndTheCardGoesOutOnPayment) {
  namespace ui = toolkit::ui;
  openPurchase();
  purchase->tap(GiftPurchasePage::kDeliverySwitchKey);
  purchase->advance(300ms);
  // Typed with blanks around it; the request below must carry the trimmed address.
  purchase->tester().enterText(find::byKey(key(GiftPurchasePage::kDeliveryEmailKey)), " leo@example.test ");
  openDatePicker();
  // Both pickers are accepted as they open, which gives tomorrow at 09:00.
  press(ui::LogicalKey::enter);
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(ui::kTimePickerKey); }));
  press(ui::LogicalKey::enter);
  ASSERT_TRUE(purchase->settle([&] { return chipSelected(GiftPurchasePage::kDeliveryDateKey); }));
  EXPECT_EQ(purchase->page()._sendAt, localMoment(1, 9, 0)) << "tomorrow at nine";
  // Unlike the delivery switch, this chip drops the chosen moment, so the date chip shows its
  // prompt again and the request has no send_at.
  purchase->tap(GiftPurchasePage::kDeliveryNowKey);
  EXPECT_TRUE(chipSelected(GiftPurchasePage::kDeliveryNowKey));
  EXPECT_TRUE(purchase->showsText(purchase->tr("gift_delivery_pick_date")));
  purchase->tap(GiftPurchasePage::kDeliveryCopyKey);
  pay();
  // The whole object is compared, which proves the absence of send_at as well as the presence of
  // the copy flag.
  EXPECT_EQ(lastBody("POST", "/gifts")["delivery"], json::Json({{"email", "leo@example.test"}, {"copy_to_me", true}}));
  const json::Json delivery = stored(giftId())["delivery"];
  EXPECT_EQ(delivery["status"], "scheduled") << "it goes out once the gift is paid";
  EXPECT_EQ(delivery["copy_to_me"], true);
}

TEST_F(GiftFlowTlsTest, FromNineHundredPixelsTheFormStandsBesideItsPreview) {
  DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
  ASSERT_TRUE(catalog.isSuccess());
  // The world is built here and not by openPurchase(), because the wide window has to be given
  // when the world is created.
  purchase = std::make_unique<PurchaseWorld>(screen_testing::ScreenLook{"en", 1}, kWide);
  purchase->open({.catalog = *catalog.data(), .checkout = {.route = CheckoutRoute::gateway, .reason = CheckoutReason::serverFlag}});
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(GiftPurchasePage::kPayKey); }));
  purchase->page()._recipientName->setText("Leo");
  purchase->advance(1s);
  ASSERT_TRUE(purchase->shows(GiftCardView::kForKey)) << "the preview follows the typed name";
  // Only the left edges are compared: the card must start further right than the pay button, which
  // stands in the form's column.
  const double cardLeft = purchase->tester().getRect(find::byKey(key(GiftCardView::kCardKey))).left;
  const double payLeft = purchase->tester().getRect(find::byKey(key(GiftPurchasePage::kPayKey))).left;
  EXPECT_GT(cardLeft, payLeft) << "the preview column stands right of the form";
  // The three terms of the backend's catalogue; of the two marks checked below, only the
  // twelve-month one may be there.
  for (std::int64_t months : {1, 3, 12}) EXPECT_TRUE(purchase->shows(GiftPurchasePage::termKey(months)));
  EXPECT_TRUE(purchase->shows("gift-best-value-12")) << "the lowest monthly price";
  EXPECT_FALSE(purchase->shows("gift-best-value-1"));
  purchase->screenshot("gift_purchase_form");
}

}  // namespace
}  // namespace korvel::app
