// The gift purchase page on the App Store route, against the local HTTPS backend over real
// TLS with the scripted store installed: paying reserves the gift with an App Store intent
// first (under the idempotency key the account's draft keeps for the form) and only then asks
// the store to charge it; a retry of the same form, also from a page opened anew, reaches the
// same gift; a changed form reserves a new one; an intent that comes back already paid goes
// to the ready page and drops its draft. Without store offers the page pays on the web as
// before.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/catalog/gift_catalog.h"
#include "app/features/gifts/store/gift_store_draft.h"
#include "app/features/store_promo/store_promo_field.h"
#include "app/pages/gifts/gift_ready_page.h"
#include "app/pages/gifts/purchase/gift_purchase_page.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/tests/scripted_store.h"
#include "app/services/store/tests/store_test_products.h"
#include "app/utils/testing/page_world_driver.h"
#include "lib/crypto/uuid.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "testing/backend/service_api/billing/promo_routes.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
namespace ui = toolkit::ui;
using namespace std::chrono_literals;

// Both ids serve as fixed points across the tests: the same constant goes into an offer or a store
// listing and is later compared with the product id of a recorded buy or promo check, so changing
// one side alone breaks the comparison.
constexpr const char* kThreeMonths = "app.korvelvpn.gift.3months.q1";
constexpr const char* kThreeMonthSubscription = "app.korvelvpn.gift.sub.3months";

// Drives one open purchase page and owns its whole life: a test leaves the page by resetting the
// pointer to its world and comes back to it by building another one.
class PurchaseWorld : public screen_testing::PageWorldDriver<GiftPurchasePage, GiftPurchasePageState> {
 public:
  using PageWorldDriver::PageWorldDriver;
  // The page is taken down in this body, while the object is still a complete PurchaseWorld; by
  // the time a base destructor runs, the derived part is already gone.
  ~PurchaseWorld() { takeDown(); }
  // The props are moved into the page, so offers, catalogue flags and checkout must all be set
  // before this call.
  void open(GiftPurchasePageProps props) { openWidget(GiftPurchasePage::create(std::move(props))); }
};

// A browser that records what it was asked to open.
class RecordingBrowser final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  // Notes the address before answering, and answers with a future that is already complete, so the
  // page sees a launch that succeeded at once.
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(true);
  }
  std::vector<std::string> opened;
};

// Every id gets the same 9.99 USD, given both as display text and as a number, so offers made here
// differ in their product id and in nothing else.
StoreOffer appleOffer(const std::string& id) {
  return StoreOffer{.details = {.id = id, .title = "Gift", .price = "$9.99", .rawPrice = 9.99, .currencyCode = "USD"},
                    .price = "$9.99"};
}

// Holds what the store tests share: the browser and the scripted store that the page reaches
// through global hooks, the page itself, and readers for the backend's records and the account's
// draft. SetUp installs the hooks before a page can exist, and TearDown removes them only after
// the page is gone.
class GiftStoreRouteTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base SetUp has to run first. When `active` is false nothing is installed below, and
    // TearDown tests the same flag so that it undoes only what was done.
    if (!active) return;
    // The context keeps a plain pointer to the fixture's member, which is why TearDown replaces
    // the context before the fixture is destroyed.
    KorvelOutboundLinks::setContext({.launcher = &browser});
    store = app::testing::ScriptedStore::install();
    store->storeKind = StoreKind::appStore;
  }
  void TearDown() override {
    if (active) {
      // The page goes first because it may still use the store and the browser; the plugin, the
      // state of MyPurch and the link context follow. Both globals are cleared so that the next
      // test does not start with this one's store or launcher.
      purchase.reset();
      installStorePlugin(nullptr);
      MyPurch::resetForTest();
      KorvelOutboundLinks::setContext({});
    }
    SignedInTlsTest::TearDown();
  }

  // A reference to the running backend's own state, so a change made through it, such as markPaid,
  // is what the next request meets.
  backend::ServiceApiState& state() { return server->serviceApi().state(); }

  // The page as the gifts page opens it on the store route; `offers`: whether the store sells
  // the gifts.
  void openPurchase(bool offers = true) {
    // The catalogue comes from the backend through the same API the app uses, so the page and the
    // later reservation work from one set of terms. The function returns void because the ASSERT
    // macros need that.
    DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
    ASSERT_TRUE(catalog.isSuccess()) << catalog.message().value_or("");
    GiftPurchasePageProps props{.catalog = *catalog.data(),
                                .checkout = {.route = CheckoutRoute::store, .reason = CheckoutReason::store}};
    // The map key is the term in months. With `offers` false the map stays empty while the
    // checkout still names the store route, which is the combination the web payment test needs.
    if (offers) props.appleOffers = {{3, appleOffer(kThreeMonths)}, {12, appleOffer("app.korvelvpn.gift.12months.q1")}};
    purchase = std::make_unique<PurchaseWorld>();
    purchase->open(std::move(props));
    ASSERT_TRUE(purchase->settle([&] { return purchase->isOpen() && purchase->shows(GiftPurchasePage::kPayKey); }));
  }
  // Fits only attempts that end in an error, as they do on the App Store route here because the
  // scripted store lists no products. A test that expects the ready page or a web payment fills in
  // the form and taps for itself, since this wait would not end there.
  void pay(const std::string& message) {
    purchase->page()._recipientName->setText("Leo");
    purchase->page()._messageText->setText(message);
    purchase->tap(GiftPurchasePage::kPayKey);
    // Both conditions are needed: a form nobody has submitted is also not busy, and the error is
    // what marks the attempt as finished.
    ASSERT_TRUE(purchase->settle([&] { return !purchase->page()._busy && purchase->page()._error.has_value(); }));
  }
  // Copies the bodies of the recorded intent requests in the order of the record, so index 0 is
  // the first attempt of the test. App Store and Google Play intents are both read from this one
  // list.
  std::vector<json::Json> intents() {
    std::vector<json::Json> out;
    // The snapshot is held in a named variable because the loop below walks a part of it; looping
    // over a part of a temporary would leave the range without its owner.
    const json::Json record = backend::GiftRoutes::snapshot(state());
    for (const json::Json& body : record["intent_requests"]) out.push_back(body);
    return out;
  }
  // Looks the gift up by id in a fresh snapshot, so the fields are as the backend has them now; an
  // id it does not know gives an empty Json.
  json::Json stored(long long id) {
    const json::Json record = backend::GiftRoutes::snapshot(state());
    for (const json::Json& gift : record["gifts"]) {
      if (gift["id"] == id) return gift;
    }
    return json::Json();
  }
  // Gives 0 while the page holds no reserved gift, so tests check for a value above 0 before they
  // use the id.
  long long giftId() { return purchase->page()._created ? purchase->page()._created->giftId : 0; }
  // The key is built from the account signed in at the moment of the call, with the App Store
  // prefix; googleDraft() builds its own from the Google prefix.
  std::string draftKey() {
    return giftDraftKey(kGiftAppleDraftPrefix, giftDraftOwner(captureAccountRequestScope(MyApiAccountClient::instance())));
  }
  // Reads the draft from the preferences and not from the page, so it also works between two
  // pages. No text under the key gives nullopt, which the tests read as a dropped draft.
  std::optional<json::Json> draft() {
    toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    // Loading is asynchronous; the future has to be pumped to its end before its value may be
    // taken.
    EXPECT_TRUE(pump(loading));
    std::shared_ptr<Preferences> prefs = loading.value();
    std::optional<std::string> text = prefs->getString(draftKey());
    if (!text) return std::nullopt;
    return json::readBounded(*text, 4096);
  }
  // The position of the first request to the route, or -1.
  int firstRequest(const std::string& method, const std::string& route) {
    // Positions in the request log stand for order in time, so comparing two results tells which
    // route was called first.
    const auto seen = server->requests();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].method == method && seen[i].route == route) return static_cast<int>(i);
    }
    // As -1 is below every real position, a check that one request came after another must first
    // make sure the other was found: with a missing first request, even position 0 would count as
    // later.
    return -1;
  }
  std::string tr(const char* key) { return MyAPI::tr(key); }

  RecordingBrowser browser;
  std::shared_ptr<app::testing::ScriptedStore> store;
  // One page at a time. Assigning a new world builds it before the old one is destroyed, so tests
  // that reopen the page reset this pointer first.
  std::unique_ptr<PurchaseWorld> purchase;
};

// Three rounds, each on a page of its own, leave one, two and three intent requests. The first two
// carry the same key and give the same gift id; the third has another message, and both its key
// and its gift differ.
TEST_F(GiftStoreRouteTlsTest, AStoreGiftIsReservedFirstAndARetryOfTheSameFormReachesTheSameGift) {
  openPurchase();
  pay("Happy birthday");
  ASSERT_EQ(intents().size(), 1u) << purchase->page()._error.value_or("");
  EXPECT_EQ(server->requestCount("POST", "/gifts"), 0u) << "no web gift";
  EXPECT_TRUE(browser.opened.empty()) << "no payment page";
  const json::Json first = intents()[0];
  EXPECT_EQ(first["term_months"], 3);
  EXPECT_EQ(first["message"], "Happy birthday");
  // A gift paid once leaves the field out altogether; the subscription gift further down is the
  // one that sends it.
  EXPECT_FALSE(first.contains("billing"));
  const std::string key = first["idempotency_key"];
  EXPECT_TRUE(crypto::isUuidV4Text(key));

  const long long id = giftId();
  ASSERT_GT(id, 0);
  EXPECT_EQ(stored(id)["payment_method"], "apple_iap");
  EXPECT_EQ(stored(id)["status"], "pending_payment");
  // The page waits even though the store's part failed, because the reservation exists and can
  // still be paid.
  EXPECT_EQ(purchase->page()._stage, GiftPurchasePageState::Stage::waiting);
  // The account is asked for after the reservation, then the store: it sells no gift here.
  const int reserved = firstRequest("POST", "/gifts/apple/intent");
  EXPECT_GE(reserved, 0);
  // firstRequest() returns the earliest match, so this also rules out any account request made
  // before the reservation, for example while the page was opening.
  EXPECT_GT(firstRequest("GET", "/account/info"), reserved);
  EXPECT_EQ(purchase->page()._error, tr("store_offer_changed"));
  const std::optional<json::Json> kept = draft();
  ASSERT_TRUE(kept) << "a failed store purchase keeps its draft";
  // The draft holds the very key that was sent, which is what lets a page opened later repeat it.
  EXPECT_EQ((*kept)["key"], key);

  // The page opened again, the same form: the same key and the same gift.
  purchase.reset();
  openPurchase();
  pay("Happy birthday");
  ASSERT_EQ(intents().size(), 2u);
  // The fields of the form are typed in again, so the equal key has to come from the stored draft
  // and not from the page that was closed.
  EXPECT_EQ(intents()[1]["idempotency_key"], key);
  EXPECT_EQ(giftId(), id);

  // Another message is another gift.
  purchase.reset();
  openPurchase();
  pay("Happy new year");
  ASSERT_EQ(intents().size(), 3u);
  EXPECT_NE(intents()[2]["idempotency_key"], key);
  EXPECT_NE(giftId(), id);
}

// The first attempt leaves a reserved gift and its draft. The gift is then marked paid behind the
// page's back, and the second attempt learns of it from the reply to its intent.
TEST_F(GiftStoreRouteTlsTest, AnIntentAlreadyPaidGoesToTheReadyPageAndDropsItsDraft) {
  openPurchase();
  pay("Thanks");
  const long long id = giftId();
  ASSERT_GT(id, 0);
  ASSERT_TRUE(draft());
  backend::GiftRoutes::markPaid(state(), id);

  purchase.reset();
  openPurchase();
  // The form must repeat the first attempt exactly, or it would get a new key and miss the paid
  // gift. pay() cannot be used, as no error is expected here.
  purchase->page()._recipientName->setText("Leo");
  purchase->page()._messageText->setText("Thanks");
  purchase->tap(GiftPurchasePage::kPayKey);
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(GiftReadyPage::kPageKey); }));
  // The second request had to be sent: its reply is how the page finds out that the gift is paid.
  EXPECT_EQ(intents().size(), 2u);
  EXPECT_FALSE(draft()) << "the settled gift's draft is gone";
}

// The props still name the store route, so what sends the page to the web is the empty offer map
// alone. The result shows on both sides: one web gift and one opened payment page, with no intent.
TEST_F(GiftStoreRouteTlsTest, WithoutStoreOffersThePagePaysOnTheWeb) {
  openPurchase(false);
  purchase->page()._recipientName->setText("Leo");
  purchase->tap(GiftPurchasePage::kPayKey);
  ASSERT_TRUE(purchase->settle([&] { return !purchase->page()._busy && purchase->page()._created.has_value(); }));
  EXPECT_EQ(server->requestCount("POST", "/gifts"), 1u);
  EXPECT_TRUE(intents().empty());
  EXPECT_EQ(browser.opened.size(), 1u);
}

// The same page where the store is Google Play: the one-off gift is reserved with the store's
// region and bought only while the backend's quote of the listing price still holds.
class GiftGooglePlayRouteTlsTest : public GiftStoreRouteTlsTest {
 protected:
  // The backend quotes on the wall time the page's virtual clock starts at, so that the
  // quote's 15 minutes cover the test.
  void configure(backend::BackendSettings& settings) override { settings.clock = &backendClock; }
  // The parent's SetUp installs the scripted store as an App Store, so the kind can be changed
  // only after it has run.
  void SetUp() override {
    GiftStoreRouteTlsTest::SetUp();
    if (!active) return;
    store->storeKind = StoreKind::googlePlay;
    // Lower case with a trailing space on purpose: the reservation is expected to carry "DE",
    // which proves that the page tidies the value before sending it.
    store->country = "de ";
  }

  // The store lists the 3-month gift at `micros` (the backend quotes its catalogue price,
  // 12.99 USD); the page is given the store's loaded offer.
  void openGoogle(std::int64_t micros = 12990000, bool subscriptions = false) {
    // Only the amount in micros follows the argument; the text and the raw price stay at 12.99.
    // 12990000 micros divided by 1,000,000 is 12.99, which agrees with the quote, while 13990000
    // is 13.99 and does not.
    store->products = {{.id = kThreeMonths,
                        .title = "Gift",
                        .price = "$12.99",
                        .rawPrice = 12.99,
                        .currencyCode = "USD",
                        .productType = StoreProductType::inapp,
                        .oneTimeOffer = StoreOneTimeOfferDetails{.priceAmountMicros = micros, .currencyCode = "USD"}}};
    if (subscriptions) {
      // The plan renews every three months (P3M) at the same 12.99. Its id "gift-3m" is the one
      // the subscription test later finds on the reserved gift.
      app::testing::append(store->products,
                           app::testing::listedProduct(kThreeMonthSubscription,
                                                       {app::testing::storeSubscriptionOffer(
                                                           std::nullopt, {app::testing::recurringPhase("$12.99", 12990000, "P3M")},
                                                           "gift-3m")},
                                                       12.99));
    }
    // The listing above must be complete before this load, because the offers taken from MyPurch
    // below come out of it.
    toolkit::async::Future<void> loading = MyPurch::getPurchases();
    ASSERT_TRUE(pump(loading));
    const std::optional<StoreOffer> offer = MyPurch::offerById(std::string(kThreeMonths));
    ASSERT_TRUE(offer);
    DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
    ASSERT_TRUE(catalog.isSuccess());
    GiftPurchasePageProps props{.catalog = *catalog.data(),
                                .checkout = {.route = CheckoutRoute::store, .reason = CheckoutReason::store},
                                .googleOffers = {{3, *offer}}};
    // The subscription needs two things on the page: an offer for the term and the catalogue's
    // switch. The switch is turned on in the props, not in the backend.
    if (subscriptions) {
      const std::optional<StoreOffer> renewing = MyPurch::giftSubscriptionOffers().get(kThreeMonthSubscription);
      ASSERT_TRUE(renewing);
      props.googleSubscriptionOffers = {{3, *renewing}};
      props.catalog.subscription.enabled = true;
    }
    purchase = std::make_unique<PurchaseWorld>();
    purchase->open(std::move(props));
    ASSERT_TRUE(purchase->settle([&] { return purchase->isOpen() && purchase->shows(GiftPurchasePage::kPayKey); }));
  }
  // Returns without waiting, because the tests go on differently: some wait for a buy, one for an
  // error, and one steps through the time limit.
  void tapPay() {
    purchase->page()._recipientName->setText("Leo");
    purchase->tap(GiftPurchasePage::kPayKey);
  }
  // Handed to the backend by address in configure(). No test moves it, so advancing the page's
  // time does not age the backend's quotes.
  time::VirtualClock backendClock;

  std::optional<json::Json> googleDraft() {
    toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    EXPECT_TRUE(pump(loading));
    const std::string key =
        giftDraftKey(kGiftGoogleDraftPrefix, giftDraftOwner(captureAccountRequestScope(MyApiAccountClient::instance())));
    std::optional<std::string> text = loading.value()->getString(key);
    if (!text) return std::nullopt;
    return json::readBounded(*text, 4096);
  }
};

// Follows one gift from the region in the request to the token in the store's buy, then cancels it
// in the store to see the reservation let go.
TEST_F(GiftGooglePlayRouteTlsTest, TheGiftIsReservedInTheStoresRegionAndBoughtUnderTheIntentsToken) {
  openGoogle();
  tapPay();
  ASSERT_TRUE(purchase->settle([&] { return store->buys.size() == 1; })) << purchase->page()._error.value_or("");
  ASSERT_EQ(intents().size(), 1u);
  const json::Json sent = intents()[0];
  EXPECT_EQ(sent["store_region"], "DE") << "trimmed and upper-cased";
  EXPECT_FALSE(sent.contains("billing"));
  EXPECT_EQ(server->requestCount("POST", "/gifts/googleplay/intent"), 1u);
  const long long id = giftId();
  ASSERT_GT(id, 0);
  EXPECT_EQ(stored(id)["payment_method"], "google_iap");
  // Just one intent was sent in this test, so the first entry among the tokens belongs to this
  // gift.
  const json::Json token = backend::GiftRoutes::snapshot(state())["store_tokens"].begin().value();
  // This token is what links the store's purchase to the reserved gift, so the page must pass on
  // the backend's value and not one of its own.
  EXPECT_EQ(store->buys[0].param.applicationUserName, token.get<std::string>());
  EXPECT_EQ(store->buys[0].param.productDetails.id, kThreeMonths);
  EXPECT_EQ(purchase->page()._stage, GiftPurchasePageState::Stage::waiting);
  EXPECT_TRUE(googleDraft());

  // A cancel in the store returns a new purchase to the form and drops the draft.
  store->deliver({app::testing::storeUpdate(kThreeMonths, StorePurchaseStatus::canceled)});
  ASSERT_TRUE(purchase->settle([&] { return purchase->page()._stage == GiftPurchasePageState::Stage::form; }));
  EXPECT_FALSE(purchase->page()._created);
  EXPECT_FALSE(googleDraft());
}

// The store asks 13.99 against a quote of 12.99. One intent is still recorded, because the quote
// comes with the reservation; the comparison follows it and stops the page before the buy.
TEST_F(GiftGooglePlayRouteTlsTest, AStorePriceOtherThanTheQuoteIsAMismatchAndDropsTheDraft) {
  openGoogle(13990000);
  tapPay();
  ASSERT_TRUE(purchase->settle([&] { return !purchase->page()._busy && purchase->page()._error.has_value(); }));
  EXPECT_EQ(intents().size(), 1u);
  EXPECT_TRUE(store->buys.empty()) << "the store is not asked at another price";
  EXPECT_EQ(purchase->page()._error, ui::Localizations::of(purchase->page().context())
                                         .tr("gift_store_price_mismatch", {{"store", "Google Play"}}));
  EXPECT_EQ(purchase->page()._stage, GiftPurchasePageState::Stage::form);
  // Gift and draft are both let go, so the next attempt starts from a clean form and does not
  // return to the reservation with the refused price.
  EXPECT_FALSE(purchase->page()._created);
  EXPECT_FALSE(googleDraft());
}

// The region belongs in the reservation, so the page asks for it first, and a store that stays
// silent must leave neither an intent nor a draft behind.
TEST_F(GiftGooglePlayRouteTlsTest, AStoreRegionThatDoesNotAnswerStopsTheGiftBeforeAnyReservation) {
  store->holdCountry = true;
  openGoogle();
  tapPay();
  // 1900 ms is just inside the 2 s limit; the further 200 ms bring the total to 2100 ms, just past
  // it. Checking both sides pins the limit down.
  purchase->advance(std::chrono::milliseconds(1900));
  EXPECT_TRUE(purchase->page()._busy) << "the store has 2 s to name its region";
  purchase->advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(purchase->settle([&] { return !purchase->page()._busy; }));
  EXPECT_EQ(purchase->page()._error, ui::Localizations::of(purchase->page().context()).tr("store_offer_changed"));
  EXPECT_TRUE(intents().empty());
  EXPECT_FALSE(googleDraft());
}

// Unlike a store that does not answer, a blank answer does not stop the gift: the region is left
// out and the reservation goes ahead.
TEST_F(GiftGooglePlayRouteTlsTest, ASubscriptionGiftIsReservedWithoutAnUnknownRegionAndBoughtAsASubscription) {
  // A single space is empty once trimmed, which makes it an answer without a region.
  store->country = " ";
  openGoogle(12990000, true);
  // The billing is chosen before the tap, since it decides both the body of the reservation and
  // the product that is bought.
  purchase->page().chooseBilling(GiftBilling::subscription);
  ASSERT_TRUE(purchase->page().bySubscription());
  tapPay();
  ASSERT_TRUE(purchase->settle([&] { return store->buys.size() == 1; })) << purchase->page()._error.value_or("");
  ASSERT_EQ(intents().size(), 1u);
  const json::Json sent = intents()[0];
  EXPECT_EQ(sent["billing"], "subscription");
  EXPECT_FALSE(sent.contains("store_region")) << "an unknown region is not sent";
  EXPECT_EQ(stored(giftId())["payment_method"], "google_iap");
  EXPECT_EQ(stored(giftId())["base_plan_id"], "gift-3m");
  EXPECT_FALSE(store->buys[0].consumable) << "a gift subscription is bought as a subscription";
  EXPECT_EQ(store->buys[0].param.productDetails.id, kThreeMonthSubscription);
}

// Paid once, the store sells 3 and 12 months; by subscription, 1 and 3. So 12 has to give way when
// switching to the subscription and 1 when switching back, and both times the page lands on 3, the
// one term in both lists.
TEST_F(GiftStoreRouteTlsTest, ABillingChangeKeepsTheTermAmongTheTermsTheStoreSells) {
  DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
  ASSERT_TRUE(catalog.isSuccess());
  GiftPurchasePageProps props{.catalog = *catalog.data(),
                              .checkout = {.route = CheckoutRoute::store, .reason = CheckoutReason::store},
                              .appleOffers = {{3, appleOffer(kThreeMonths)}, {12, appleOffer("app.korvelvpn.gift.12months.q1")}},
                              .appleSubscriptionOffers = {{1, appleOffer("app.korvelvpn.gift.sub.1month")},
                                                          {3, appleOffer("app.korvelvpn.gift.sub.3months")}}};
  props.catalog.subscription.enabled = true;
  purchase = std::make_unique<PurchaseWorld>();
  purchase->open(std::move(props));
  ASSERT_TRUE(purchase->settle([&] { return purchase->isOpen(); }));
  GiftPurchasePageState& page = purchase->page();
  // The term is set directly to put the page in the wanted starting state; the correction under
  // test happens in chooseBilling().
  page._term = 12;
  page.chooseBilling(GiftBilling::subscription);
  EXPECT_EQ(page._term, 3) << "the store sells no 12-month gift subscription";
  page._term = 1;
  page.chooseBilling(GiftBilling::once);
  EXPECT_EQ(page._term, 3) << "nor a one-month gift paid once";
}

// The App Store promo intent maker the store promo field is given: it reserves the gift for
// the code and the store offer of the promo reply, under the promo draft's key.
TEST_F(GiftStoreRouteTlsTest, ThePromoIntentMakerReservesTheGiftForTheCodeAndItsStoreOffer) {
  openPurchase();
  purchase->page()._recipientName->setText("Leo");
  // The maker gets a weak handle, so a promo check that is still running does not keep a closed
  // page alive.
  const GiftPurchasePageState::Weak weak = purchase->page().self();
  // Runs the maker to its end and returns the result. The revision is a parameter so that a test
  // can pretend the account changed after the code was checked.
  auto make = [&](const json::Json& reply, int revision) {
    toolkit::async::Future<DataOrFailure<GiftAppleIntent>> making =
        GiftPurchasePageState::_createAppleGiftPromoIntent(weak, "SPRING", reply, revision).future();
    EXPECT_TRUE(purchase->settle([&] { return making.isReady(); }));
    return making.value();
  };
  const int revision = MyAPI::accountRevision().value();
  const json::Json forTerm{{"product_id", kThreeMonths}, {"offer_id", "spring-offer"}};

  // The form is at 3 months while the reply names the 12-month product, so the maker refuses
  // before it sends anything.
  const DataOrFailure<GiftAppleIntent> other =
      make(json::Json{{"product_id", "app.korvelvpn.gift.12months.q1"}, {"offer_id", "spring-offer"}}, revision);
  EXPECT_EQ(other.code(), "store_offer_changed");
  EXPECT_TRUE(intents().empty()) << "a reply for another product reserves nothing";
  // One more than the current revision stands for a check begun under another account state; the
  // reply itself is valid here, so the revision alone causes the refusal.
  EXPECT_EQ(make(forTerm, revision + 1).code(), "store_offer_changed") << "the account changed during the check";
  EXPECT_TRUE(intents().empty());

  const DataOrFailure<GiftAppleIntent> made = make(forTerm, revision);
  ASSERT_TRUE(made.isSuccess()) << made.message().value_or("");
  ASSERT_EQ(intents().size(), 1u);
  EXPECT_EQ(intents()[0]["promo_code"], "SPRING");
  EXPECT_EQ(intents()[0]["store_offer_id"], "spring-offer");
  ASSERT_TRUE(purchase->page()._created);
  EXPECT_EQ(purchase->page()._created->giftId, made.data()->giftId);
  ASSERT_TRUE(make(forTerm, revision).isSuccess());
  ASSERT_EQ(intents().size(), 2u);
  EXPECT_EQ(intents()[1]["idempotency_key"], intents()[0]["idempotency_key"]) << "the same code for the same form";

  backend::GiftRoutes::markPaid(state(), made.data()->giftId);
  // A gift already paid comes back as a failure with its own code, so the caller has no intent to
  // redeem against, while the page itself moves on to the ready page.
  EXPECT_EQ(make(forTerm, revision).code(), "gift_intent_settled");
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(GiftReadyPage::kPageKey); }));
}

// The store sells only the 3-month gift here, so one dialog is opened at 1 month and one at 3. The
// second also shows that a reservation made inside the dialog changes the page's stage only once
// the dialog is closed.
TEST_F(GiftStoreRouteTlsTest, TheStorePromoDialogOffersNoCheckForATermTheStoreDoesNotSellAndAReservationWaits) {
  DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
  ASSERT_TRUE(catalog.isSuccess());
  GiftPurchasePageProps props{.catalog = *catalog.data(),
                              .checkout = {.route = CheckoutRoute::store, .reason = CheckoutReason::store},
                              .appleOffers = {{3, appleOffer(kThreeMonths)}}};
  props.catalog.appleStorePromo = true;
  purchase = std::make_unique<PurchaseWorld>();
  purchase->open(std::move(props));
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows("gift-open-store-promo"); }));
  purchase->page()._recipientName->setText("Leo");

  // The change goes through setState so that the page is rebuilt with the new term before the
  // dialog is opened from it.
  purchase->page().setState([&] { purchase->page()._term = 1; });
  purchase->tap("gift-open-store-promo");
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows("gift-store-promo-title"); }));
  EXPECT_TRUE(purchase->shows(StorePromoField::kNoteKey)) << "no store offer for one month";
  purchase->tap("gift-close-store-promo");
  ASSERT_TRUE(purchase->settle([&] { return !purchase->shows("gift-store-promo-title"); }));
  EXPECT_EQ(purchase->page()._stage, GiftPurchasePageState::Stage::form) << "nothing was reserved";

  purchase->page().setState([&] { purchase->page()._term = 3; });
  purchase->tap("gift-open-store-promo");
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows("gift-store-promo-title"); }));
  EXPECT_FALSE(purchase->shows(StorePromoField::kNoteKey));
  // The field reserves the gift through the page's maker, as it does on the App Store.
  toolkit::async::Future<DataOrFailure<GiftAppleIntent>> making =
      GiftPurchasePageState::_createAppleGiftPromoIntent(purchase->page().self(), "SPRING",
                                                         json::Json{{"product_id", kThreeMonths}, {"offer_id", "spring"}},
                                                         MyAPI::accountRevision().value())
          .future();
  ASSERT_TRUE(purchase->settle([&] { return making.isReady(); }));
  ASSERT_TRUE(making.value().isSuccess());
  EXPECT_EQ(purchase->page()._stage, GiftPurchasePageState::Stage::form) << "the dialog is still open";
  purchase->tap("gift-close-store-promo");
  ASSERT_TRUE(purchase->settle([&] { return purchase->page()._stage == GiftPurchasePageState::Stage::waiting; }));
  EXPECT_TRUE(purchase->shows(GiftPurchasePage::kWaitingKey));
}

// The store promo dialog on the App Store, end to end: the field checks the code for the gift
// ("promo_mode" "gift_purchase"), hands the accepted code to the page, which reserves the gift,
// and then opens the App Store's offer code redemption sheet; closing the dialog waits for the
// gift to be paid.
TEST_F(GiftStoreRouteTlsTest, AnAcceptedCodeReservesTheGiftAndOpensTheStoresRedemptionSheet) {
  DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
  ASSERT_TRUE(catalog.isSuccess());
  GiftPurchasePageProps props{.catalog = *catalog.data(),
                              .checkout = {.route = CheckoutRoute::store, .reason = CheckoutReason::store},
                              .appleOffers = {{3, appleOffer(kThreeMonths)}}};
  props.catalog.appleStorePromo = true;
  purchase = std::make_unique<PurchaseWorld>();
  purchase->open(std::move(props));
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows("gift-open-store-promo"); }));
  purchase->page()._recipientName->setText("Leo");
  purchase->page().setState([&] { purchase->page()._term = 3; });
  purchase->tap("gift-open-store-promo");
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows("gift-store-promo-title"); }));

  // Typed in lower case; the reservation is expected to carry "SPRING20", so the code is
  // upper-cased on the way.
  purchase->tester().enterText(ui::find::byKey(ui::ValueKey<std::string>::make(StorePromoField::kCodeKey)), "spring20");
  // Lets the field take in the typed text before the apply button is tapped.
  purchase->tester().pump();
  purchase->tap(StorePromoField::kApplyKey);
  // Waits for either outcome, so that a refused code ends the wait at once and the next check can
  // print the error's text.
  ASSERT_TRUE(purchase->settle([&] { return store->redemptionSheets > 0 || purchase->shows(StorePromoField::kErrorKey); }))
      << "neither the sheet nor an error";
  EXPECT_FALSE(purchase->shows(StorePromoField::kErrorKey)) << purchase->textOf(StorePromoField::kErrorKey);
  EXPECT_EQ(store->redemptionSheets, 1);
  backend::PromoRoutes& promo = server->serviceApi().module<backend::PromoRoutes>();
  ASSERT_EQ(promo.received(backend::PromoRoutes::kStoreOfferRoute).size(), 1u);
  const json::Json check = promo.received(backend::PromoRoutes::kStoreOfferRoute).at(0);
  EXPECT_EQ(check.value("promo_mode", ""), "gift_purchase");
  EXPECT_EQ(check.value("product_id", ""), kThreeMonths);
  ASSERT_EQ(intents().size(), 1u);
  EXPECT_EQ(intents()[0]["promo_code"], "SPRING20");
  // The store offer id comes from the backend's reply to the check, so finding it here shows that
  // the reply was carried through to the reservation.
  EXPECT_EQ(intents()[0]["store_offer_id"], "so-SPRING20");

  purchase->tap("gift-close-store-promo");
  // Opening the redemption sheet does not move the page by itself; it starts to wait for the
  // payment when the dialog closes.
  ASSERT_TRUE(purchase->settle([&] { return purchase->page()._stage == GiftPurchasePageState::Stage::waiting; }));
}

}  // namespace
}  // namespace korvel::app
