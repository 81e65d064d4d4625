// The subscription page's start and frame against the local HTTPS backend over real TLS, in
// the widget tester: what initState takes from the opener's parameters, the loads it starts
// (the recurring subscriptions, the home country of the direct-from-home choice), the view
// each state shows, leaving a held checkout, the reaction to a payment left unfinished
// outside the app, and what happens to late answers when the account changes or the page
// goes away.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/checkout_view/in_app_checkout_view.h"
#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/frame/page_notices.h"
#include "app/pages/subscription/tests/tls/subscription_page_world.h"
#include "app/pages/subscription/web_checkout/website_order_view.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/checkout/rescue/binding_rescue.h"
#include "app/services/links/referral_links.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/access_token_of.h"
#include "app/widgets/checkout/recovery/checkout_recovery_view.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "testing/backend/service_api/billing/recurring_routes.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/split_routes.h"

namespace korvel::app {
namespace {

using namespace subscription_testing;
using korvel::testing::backend::OrderRoutes;
using korvel::testing::backend::RecurringRoutes;
using korvel::testing::backend::SplitRoutes;

// The tests count GET requests to this path to tell whether the page's recurring load has reached
// the backend, apart from whether its answer was applied.
constexpr const char* kRecurringList = "/subscriptions/recurring";

// Builds one entry of the backend's recurring list. The parameters are the values by which the
// load picks a subscription; the rest is fixed, except that the service id follows from the id, so
// id 3 gets service 903.
json::Json recurring(int id, const std::string& status, const std::string& managedBy, const std::string& tier) {
  return json::Json{{"id", id},           {"status", status},   {"managed_by", managedBy},
                    {"vpn_tier", tier},   {"term_months", 1},   {"quantity", 1},
                    {"total_amount", 5},  {"currency", "USD"},  {"service_id", 900 + id}};
}

class SubscriptionPageStartTlsTest : public SubscriptionPageTlsTest {
 protected:
  // Returns fresh props on each call, so a test can change its copy before opening the page
  // without affecting a later opening.
  SubscriptionPageProps amsterdam() {
    return {.package = catalogPackage("501"), .countryCode = "nl", .cityId = "ams"};
  }
  // True once the recurring answer has been applied, not merely requested. The open check comes
  // first, so the page is read only while there is one.
  bool started() { return world().isOpen() && world().page()._recurringLoaded; }
  RecurringRoutes& recurringRoutes() { return server->serviceApi().module<RecurringRoutes>(); }
};

// The route is checked straight after opening, before anything is settled, because it must not
// depend on a backend answer. Exactly one recurring request may go out, and the close button must
// yield an explicit false rather than an empty result.
TEST_F(SubscriptionPageStartTlsTest, OpensOnAPackageOfTheCatalogueInTheInAppCheckoutAndClosesWithFalse) {
  world().open(amsterdam());
  ASSERT_TRUE(world().isOpen());
  EXPECT_EQ(world().page()._webRoute, std::optional<bool>(true));
  ASSERT_TRUE(world().settle([&] { return started(); }));

  EXPECT_TRUE(world().shows(kInAppCheckoutKey));
  EXPECT_FALSE(world().shows(kProgressKey));
  EXPECT_EQ(server->requestCount("GET", kRecurringList), 1u);

  world().tap(SubscriptionPage::kCloseKey);
  ASSERT_TRUE(world().settle([&] { return world().closed.isReady(); }));
  EXPECT_EQ(world().closed.value(), std::optional<bool>(false));
}

// What the opener's parameters choose before any answer arrives.
TEST_F(SubscriptionPageStartTlsTest, ParametersChooseTariffModeTrialAndQuantities) {
  // The defaults describe a page opened with nothing special: personal tier, recurring, one seat.
  // Each row therefore names only the values its parameters change, and a new row that omits a
  // field still has that field checked against the default.
  struct Row {
    const char* name;
    std::function<void(SubscriptionPageProps&)> props;
    bool shared = false;
    bool recurring = true;
    bool trial = false;
    bool freeTariff = false;
    int storeQuantity = 1;
    int webQuantity = 1;
    std::optional<int> upgradeFrom;
  };
  // Makes n locations with distinct city ids in one group: places(3) gives c0, c1 and c2, all in
  // "nl".
  auto places = [](int n) {
    std::vector<SubscriptionLocation> out;
    for (int i = 0; i < n; ++i) out.push_back({.cityId = "c" + std::to_string(i), .groupId = "nl"});
    return out;
  };
  const std::vector<Row> rows = {
      {.name = "plain", .props = [](SubscriptionPageProps&) {}},
      {.name = "six locations, no quantity",
       .props = [&](SubscriptionPageProps& p) { p.locations = places(6); },
       .storeQuantity = 6,
       .webQuantity = 6},
      {.name = "quantity below the locations",
       .props =
           [&](SubscriptionPageProps& p) {
             // Three locations outweigh the smaller quantity of 2, so both quantities become 3.
             p.locations = places(3);
             p.quantity = 2;
           },
       .storeQuantity = 3,
       .webQuantity = 3},
      {.name = "upgrade from 3 by 2",
       .props =
           [](SubscriptionPageProps& p) {
             // The store quantity is the new total, 3 + 2 = 5, while the web quantity stays at its
             // default of 1 and the old seat count is kept separately.
             p.initialUpgradeFromQuantity = 3;
             p.quantity = 2;
           },
       .storeQuantity = 5,
       .upgradeFrom = 3},
      {.name = "upgrade from 19 by 4",
       .props =
           [](SubscriptionPageProps& p) {
             // 19 + 4 would be 23, so the store quantity stops at the limit of 20. The seat count
             // being upgraded from remains 19.
             p.initialUpgradeFromQuantity = 19;
             p.quantity = 4;
           },
       .storeQuantity = 20,
       .upgradeFrom = 19},
      {.name = "trial offer",
       .props = [](SubscriptionPageProps& p) { p.trialOffer = TrialOffer{.price = "5.00", .months = 1}; },
       .trial = true},
      {.name = "pending one-time personal payment",
       .props =
           [](SubscriptionPageProps& p) { p.pendingPayment = PendingPayment{.invoiceId = "inv-1", .subscription = false}; },
       .recurring = false},
      {.name = "pending shared subscription with quantity",
       .props =
           [](SubscriptionPageProps& p) {
             // Without a list of locations the quantity of 3 is taken as it is for both routes,
             // and the pending payment decides both the tier and the recurring mode.
             p.pendingPayment = PendingPayment{.tier = "shared", .invoiceId = "inv-2", .subscription = true};
             p.quantity = 3;
           },
       .shared = true,
       .recurring = true,
       .storeQuantity = 3,
       .webQuantity = 3},
      {.name = "free tab", .props = [](SubscriptionPageProps& p) { p.initialFreeTab = true; }, .freeTariff = true},
      {.name = "test drive one-time",
       .props =
           [](SubscriptionPageProps& p) {
             // The drive's context alone switches the page to one-time payment; no pending payment
             // is involved.
             p.nopayCheckout = std::make_shared<NopayCheckoutContext>(NopayCheckoutContext{.oneTime = true});
           },
       .recurring = false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SubscriptionPageProps props = amsterdam();
    row.props(props);
    // Each row gets its own world, so no state carries over from the row before. Only the opening
    // is awaited, not the loads, which keeps the checks on what the parameters chose.
    useWorld({"en", 1}).open(std::move(props));
    ASSERT_TRUE(world().isOpen());
    const SubscriptionPageState& page = world().page();
    EXPECT_EQ(page._sharedTier, row.shared);
    EXPECT_EQ(page._webRecurring, row.recurring);
    EXPECT_EQ(page._trialSelected, row.trial);
    EXPECT_EQ(page._freeTariff, row.freeTariff);
    EXPECT_EQ(page._storeQuantity, row.storeQuantity);
    EXPECT_EQ(page._webQuantity, row.webQuantity);
    EXPECT_EQ(page._upgradeFromQuantity, row.upgradeFrom);
    EXPECT_EQ(page._webRoute, std::optional<bool>(true));
  }
}

// A referral link's invite plan waits on the device; the page takes it unless it was opened
// for a purchase already fixed (here a pending payment).
TEST_F(SubscriptionPageStartTlsTest, APendingInvitePlanIsThePagesPlanUnlessThePurchaseIsFixed) {
  // Storing is asynchronous. It has to finish before the page opens, or the page could look for
  // the plan before it is there.
  toolkit::async::Future<void> stored = ReferralLinks::instance().setPendingPlan("shared");
  ASSERT_TRUE(world().settle([&] { return stored.isReady(); }));

  world().open(amsterdam());
  // The plan is awaited together with the recurring load, since the end of one does not show that
  // the other has been applied.
  ASSERT_TRUE(world().settle([&] { return started() && world().page()._invitePlan.has_value(); }));
  EXPECT_EQ(world().page()._invitePlan, std::optional<std::string>("shared"));

  SubscriptionPageProps fixed = amsterdam();
  fixed.pendingPayment = PendingPayment{.invoiceId = "inv-1", .subscription = false};
  useWorld({"en", 1}).open(std::move(fixed));
  ASSERT_TRUE(world().settle([&] { return started(); }));
  EXPECT_FALSE(world().page()._invitePlan.has_value());

  // The plan is kept outside the test's world, so replacing the world does not remove it. Without
  // this step it could reach the pages of later tests.
  toolkit::async::Future<void> cleared = ReferralLinks::instance().clearPendingPlan();
  ASSERT_TRUE(world().settle([&] { return cleared.isReady(); }));
}

// Walks the list in order: id 1 is canceled and id 2 belongs to the app store, so both are passed
// over. Id 3 is taken although it is past due, which shows that this status still counts as
// active. Id 4 is the first shared one, and id 5 must not replace it.
TEST_F(SubscriptionPageStartTlsTest, RecurringLoadKeepsTheFirstActiveGatewaySubscriptionAndTheFirstShared) {
  recurringRoutes().setSubscriptions(json::Json::array({recurring(1, "canceled", "gateway", "personal"),
                                                        recurring(2, "active", "app_store", "personal"),
                                                        recurring(3, "past_due", "gateway", "personal"),
                                                        recurring(4, "active", "gateway", "shared"),
                                                        recurring(5, "active", "gateway", "shared")}));
  world().open(amsterdam());
  ASSERT_TRUE(world().settle([&] { return started(); }));
  const SubscriptionPageState& page = world().page();
  ASSERT_TRUE(page._recurring);
  EXPECT_EQ(page._recurring->id, 3);
  ASSERT_TRUE(page._sharedRecurring);
  EXPECT_EQ(page._sharedRecurring->id, 4);
}

// The account changes while the page's loads are on the way: their answers are dropped and a
// notice raised for the old account is never reported as seen.
TEST_F(SubscriptionPageStartTlsTest, AnAccountSwitchUnderThePageDropsLateAnswersAndStopsNoticeReports) {
  // This entry would be kept if its answer were applied, so an empty result later can't be
  // explained by an unsuitable subscription.
  recurringRoutes().setSubscriptions(json::Json::array({recurring(3, "active", "gateway", "personal")}));
  world().open(amsterdam());
  ASSERT_TRUE(world().isOpen());
  // Raised for the account the page opened with, shown in the page.
  SubscriptionPageState& page = world().page();
  // The stamp must be taken before the tokens change, because it ties the notice to the account
  // that is current at this moment.
  const NoticeStamp stamp = page.nextNoticeStamp();
  // Adopting tokens of another account makes the page's scope outdated at once; the next check
  // needs no settling.
  MyAPI::_adoptTokens(testing::accessTokenOf("1002", std::chrono::hours(1)), "rt-2");
  EXPECT_FALSE(page._consumerCurrent());

  // First waits until the request has reached the backend, so that there really is an answer on
  // its way to be dropped.
  ASSERT_TRUE(world().settle([&] { return server->requestCount("GET", kRecurringList) >= 1; }));
  // The condition never holds, so this runs for the full 300 ms and gives a late answer time to
  // arrive. Its result is ignored on purpose; the same idiom is used wherever a test shows that
  // something does not happen.
  world().settle([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(world().page()._recurringLoaded);
  EXPECT_FALSE(world().page()._recurring);

  // The same notice drawn now is not reported; one of the current account is.
  const NoticeStamp fresh = world().page().nextNoticeStamp();
  // Both notices are drawn by the same page in the same route and differ in their stamps, so the
  // stamp must be what decides which one is reported.
  world().navigator().push(MyNavigator::rightRoute(
      "Notices", ui::Column::create({.children = {noticeText(world().page(), "old_account_notice", stamp,
                                                             plainErrorText("old", KorvelPalette::warning)),
                                                  noticeText(world().page(), "new_account_notice", fresh,
                                                             plainErrorText("new", KorvelPalette::warning))}})));
  world().advance(std::chrono::seconds(2));
  std::vector<std::string> reported;
  for (const NoticeReport& r : world().reports.notices) reported.push_back(r.reason);
  // Comparing the whole list proves both halves at once: the new notice was reported exactly once
  // and the old one not at all.
  EXPECT_EQ(reported, (std::vector<std::string>{"new_account_notice"}));
}

TEST_F(SubscriptionPageStartTlsTest, DisposeDuringTheLoadsCancelsTheCatalogueTokenAndAppliesNothing) {
  world().open(amsterdam());
  ASSERT_TRUE(world().isOpen());
  // Holding the state, and below it the token, keeps both alive after the page is popped, so they
  // can still be examined once the widget tree has let go of them.
  std::shared_ptr<SubscriptionPageState> page = world().page().self();
  std::shared_ptr<StoreCatalogCancel> cancel = page->_catalogCancel;
  const int generation = page->_sharedQuoteGeneration;
  world().navigator().pop();
  // The first pump lets the pop take effect, and the second moves time on by a second so that the
  // route is gone and its state disposed before the checks.
  world().tester().pump();
  world().tester().pump(std::chrono::seconds(1));

  EXPECT_FALSE(page->mounted());
  EXPECT_TRUE(cancel->cancelled);
  // Disposal raises the generation by one, so a quote begun under the earlier number no longer
  // matches the current one.
  EXPECT_EQ(page->_sharedQuoteGeneration, generation + 1);
  // The request still reaches the backend although the page is gone. Its answer then gets 300 ms
  // to arrive and must leave the disposed state unchanged.
  ASSERT_TRUE(world().settle([&] { return server->requestCount("GET", kRecurringList) >= 1; }));
  world().settle([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(page->_recurringLoaded);
}

TEST_F(SubscriptionPageStartTlsTest, EachStateShowsItsView) {
  // The props are changed before the page opens and the state afterwards, so a row can set up
  // conditions that no opener parameter expresses. The last field is the key of the one view
  // expected.
  struct Row {
    const char* name;
    std::function<void(SubscriptionPageProps&)> props;
    std::function<void(SubscriptionPageState&)> state;
    const char* shown;
  };
  const std::vector<Row> rows = {
      {"plans on the web route", [](SubscriptionPageProps&) {}, [](SubscriptionPageState&) {}, kInAppCheckoutKey},
      {"no web plan", [](SubscriptionPageProps& p) { p.package.pricing.clear(); }, [](SubscriptionPageState&) {},
       kWebsiteOrderViewKey},
      {"trial offer from the opener",
       [](SubscriptionPageProps& p) { p.trialOffer = TrialOffer{.price = "5.00", .months = 1}; },
       [](SubscriptionPageState&) {}, "gateway-trial-checkout"},
      {"held checkout", [](SubscriptionPageProps& p) { p.package.pricing.clear(); },
       [](SubscriptionPageState& s) {
         // The pricing is empty here too, which by itself would show the website order as in the
         // second row. The recovery view appearing instead shows that a held checkout takes
         // precedence.
         s._checkoutHeld = true;
         s._heldMethod = "stripe_card";
       },
       CheckoutRecoveryView::kKey},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SubscriptionPageProps props = amsterdam();
    row.props(props);
    useWorld({"en", 1}).open(std::move(props));
    ASSERT_TRUE(world().isOpen());
    // The fields are changed inside a rebuild so that the page is marked for redrawing; the pump
    // that follows draws the frame the keys are looked up in.
    world().page().rebuild([&] { row.state(world().page()); });
    world().tester().pump();
    EXPECT_TRUE(world().shows(row.shown));
    // The four views exclude one another, so each row also checks that the other three are absent.
    // The comparison goes through std::string to compare the text of the keys and not their
    // pointers.
    for (const char* other : {kInAppCheckoutKey, kWebsiteOrderViewKey, "gateway-trial-checkout", CheckoutRecoveryView::kKey}) {
      if (std::string(other) != row.shown) {
        EXPECT_FALSE(world().shows(other)) << other;
      }
    }
  }
}

TEST_F(SubscriptionPageStartTlsTest, LeavingAHeldCheckoutOffersTheWebsiteAndShowsTheRetryNote) {
  // An empty list of pending orders is what lets the back button appear later, so it must be set
  // before the recovery view asks.
  server->serviceApi().module<OrderRoutes>().setPendingOrders(json::Json::array());
  world().open(amsterdam());
  ASSERT_TRUE(world().settle([&] { return started(); }));
  // Held after a server error: the view does not recheck on its own, so "back" shows as soon
  // as it has read that no unpaid order is waiting.
  world().page().rebuild([&] {
    world().page()._checkoutHeld = true;
    world().page()._heldMethod = "stripe_card";
    world().page()._holdCause = "server_error";
  });
  world().tester().pump();
  ASSERT_TRUE(world().shows(CheckoutRecoveryView::kKey));
  EXPECT_FALSE(world().tester().widget<CheckoutRecoveryView>(find::byType<CheckoutRecoveryView>()).props.autoRecheck);
  ASSERT_TRUE(world().settle([&] { return world().shows(CheckoutRecoveryView::kBackKey); }));

  world().tap(CheckoutRecoveryView::kBackKey);

  // One tap changes all of this together: the hold and its method are cleared, the website is
  // offered, and the note is set as information, not as an error. It carries no stamp, unlike a
  // notice raised for an account.
  const SubscriptionPageState& page = world().page();
  EXPECT_FALSE(page._checkoutHeld);
  EXPECT_FALSE(page._heldMethod);
  EXPECT_TRUE(page._orderHandoffShown);
  EXPECT_EQ(page._webMessage, std::optional<std::string>("checkout_recovery_retry_note"));
  EXPECT_TRUE(page._webMessageIsInfo);
  EXPECT_FALSE(page._webMessageStamp);
  EXPECT_TRUE(world().shows(kInAppCheckoutKey));
}

TEST_F(SubscriptionPageStartTlsTest, APaymentLeftUnfinishedOutsideTheAppOffersTheWebsite) {
  world().open(amsterdam());
  ASSERT_TRUE(world().settle([&] { return started(); }));
  auto& unfinished = BindingRescue::externalUnfinished();
  // A checkout left from a renewal does not concern this page, so the offer stays hidden; only the
  // "purchase" source below turns it on. Neither check settles first, so the page has to react
  // while the value is being set.
  unfinished.setValue(ExternalUnfinishedCheckout{.serial = 1, .source = "renewal"});
  EXPECT_FALSE(world().page()._orderHandoffShown);
  unfinished.setValue(ExternalUnfinishedCheckout{.serial = 2, .source = "purchase"});
  EXPECT_TRUE(world().page()._orderHandoffShown);
  // The value is reached through a static accessor and not through the world, so it is emptied
  // here to keep it from the pages of later tests.
  unfinished.setValue(std::nullopt);
}

TEST_F(SubscriptionPageStartTlsTest, TheHomeCountryLoadsOnlyForADirectFromHomeChoice) {
  // The backend knows the country from the beginning, so its absence in the first half can only
  // mean that the page did not ask for it.
  server->serviceApi().module<SplitRoutes>().setHomeCountry("DE");
  world().open(amsterdam());
  ASSERT_TRUE(world().settle([&] { return started(); }));
  world().settle([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(world().page()._purchaseHomeCountry);
  EXPECT_EQ(server->requestCount("GET", "/split-tunneling/intent"), 0u);

  SubscriptionPageProps props = amsterdam();
  // Supplying the callback is enough to start the load. Its answer plays no part here, since no
  // order is created.
  props.onHomeDirectCommit = [](bool) { return toolkit::async::makeReadyFuture(true); };
  useWorld({"en", 1}).open(std::move(props));
  ASSERT_TRUE(world().settle([&] { return world().page()._purchaseHomeCountry.has_value(); }));
  // The backend's "DE" is held in lower case, so code that compares this country must expect "de".
  EXPECT_EQ(world().page()._purchaseHomeCountry->code, "de");
}

// The legal links under the action bar open the website's pages after the language's prefix.
TEST_F(SubscriptionPageStartTlsTest, LegalLinksOpenTheWebsitePagesInTheLanguage) {
  // The browser is a local object whose address is handed to the link context, so the context must
  // be reset before this test ends.
  testing::FakeBrowser browser;
  KorvelOutboundLinks::setContext({.launcher = &browser});
  // The path includes the language prefix: none for English, "/ar" for Arabic.
  struct Row {
    const char* language;
    const char* key;
    const char* path;
  };
  for (const Row& row : {Row{"en", kPrivacyPolicyKey, "/privacy-policy"}, Row{"ar", kTermsOfUseKey, "/ar/terms-of-use"}}) {
    SCOPED_TRACE(row.language);
    // The browser is shared by both rows; clearing its list lets each row expect exactly one
    // opened address.
    browser.opened.clear();
    useWorld({row.language, 1}).open(amsterdam());
    ASSERT_TRUE(world().settle([&] { return started() && world().shows(row.key); }));
    world().tap(row.key);
    // The website origin is settled first (its choice waits at most 3 s).
    world().settle([] { return true; });
    world().advance(std::chrono::seconds(4));
    ASSERT_TRUE(world().settle([&] { return !browser.opened.empty(); }));
    ASSERT_EQ(browser.opened.size(), 1u);
    const std::string& url = browser.opened[0];
    // The origin is chosen at run time, so only the scheme and the end of the address are
    // compared.
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_EQ(url.substr(url.size() - std::string(row.path).size()), row.path) << url;
    EXPECT_EQ(url.find("/account-page"), std::string::npos) << url;
  }
  // The order matters: a new world first replaces the one whose page may still use the launcher,
  // and only then is the context emptied, while the browser it points to still exists.
  useWorld({"en", 1});
  KorvelOutboundLinks::setContext({});
}

}  // namespace
}  // namespace korvel::app
