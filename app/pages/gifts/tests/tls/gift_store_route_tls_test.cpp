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
#include "app/utils/testing/page_world_driver.h"
#include "lib/crypto/uuid.h"
#include "lib/json/reader.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "testing/backend/service_api/gift_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;

constexpr const char* kThreeMonths = "app.korvelvpn.gift.3months.q1";

class PurchaseWorld : public screen_testing::PageWorldDriver<GiftPurchasePage, GiftPurchasePageState> {
 public:
  using PageWorldDriver::PageWorldDriver;
  ~PurchaseWorld() { takeDown(); }
  void open(GiftPurchasePageProps props) { openWidget(GiftPurchasePage::create(std::move(props))); }
};

// A browser that records what it was asked to open.
class RecordingBrowser final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(true);
  }
  std::vector<std::string> opened;
};

StoreOffer appleOffer(const std::string& id) {
  return StoreOffer{.details = {.id = id, .title = "Gift", .price = "$9.99", .rawPrice = 9.99, .currencyCode = "USD"},
                    .price = "$9.99"};
}

class GiftStoreRouteTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    KorvelOutboundLinks::setContext({.launcher = &browser});
    store = app::testing::ScriptedStore::install();
    store->storeKind = StoreKind::appStore;
  }
  void TearDown() override {
    if (active) {
      purchase.reset();
      installStorePlugin(nullptr);
      MyPurch::resetForTest();
      KorvelOutboundLinks::setContext({});
    }
    SignedInTlsTest::TearDown();
  }

  backend::ServiceApiState& state() { return server->serviceApi().state(); }

  // The page as the gifts page opens it on the store route; `offers`: whether the store sells
  // the gifts.
  void openPurchase(bool offers = true) {
    DataOrFailure<GiftCatalog> catalog = wait(GiftApi::catalog());
    ASSERT_TRUE(catalog.isSuccess()) << catalog.message().value_or("");
    GiftPurchasePageProps props{.catalog = *catalog.data(),
                                .checkout = {.route = CheckoutRoute::store, .reason = CheckoutReason::store}};
    if (offers) props.appleOffers = {{3, appleOffer(kThreeMonths)}, {12, appleOffer("app.korvelvpn.gift.12months.q1")}};
    purchase = std::make_unique<PurchaseWorld>();
    purchase->open(std::move(props));
    ASSERT_TRUE(purchase->settle([&] { return purchase->isOpen() && purchase->shows(GiftPurchasePage::kPayKey); }));
  }
  void pay(const std::string& message) {
    purchase->page()._recipientName->setText("Leo");
    purchase->page()._messageText->setText(message);
    purchase->tap(GiftPurchasePage::kPayKey);
    ASSERT_TRUE(purchase->settle([&] { return !purchase->page()._busy && purchase->page()._error.has_value(); }));
  }
  std::vector<json::Json> intents() {
    std::vector<json::Json> out;
    const json::Json record = backend::GiftRoutes::snapshot(state());
    for (const json::Json& body : record["intent_requests"]) out.push_back(body);
    return out;
  }
  json::Json stored(long long id) {
    const json::Json record = backend::GiftRoutes::snapshot(state());
    for (const json::Json& gift : record["gifts"]) {
      if (gift["id"] == id) return gift;
    }
    return json::Json();
  }
  long long giftId() { return purchase->page()._created ? purchase->page()._created->giftId : 0; }
  std::string draftKey() {
    return giftDraftKey(kGiftAppleDraftPrefix, giftDraftOwner(captureAccountRequestScope(MyApiAccountClient::instance())));
  }
  std::optional<json::Json> draft() {
    toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    EXPECT_TRUE(pump(loading));
    std::shared_ptr<Preferences> prefs = loading.value();
    std::optional<std::string> text = prefs->getString(draftKey());
    if (!text) return std::nullopt;
    return json::readBounded(*text, 4096);
  }
  // The position of the first request to the route, or -1.
  int firstRequest(const std::string& method, const std::string& route) {
    const auto seen = server->requests();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].method == method && seen[i].route == route) return static_cast<int>(i);
    }
    return -1;
  }
  std::string tr(const char* key) { return MyAPI::tr(key); }

  RecordingBrowser browser;
  std::shared_ptr<app::testing::ScriptedStore> store;
  std::unique_ptr<PurchaseWorld> purchase;
};

TEST_F(GiftStoreRouteTlsTest, AStoreGiftIsReservedFirstAndARetryOfTheSameFormReachesTheSameGift) {
  openPurchase();
  pay("Happy birthday");
  ASSERT_EQ(intents().size(), 1u) << purchase->page()._error.value_or("");
  EXPECT_EQ(server->requestCount("POST", "/gifts"), 0u) << "no web gift";
  EXPECT_TRUE(browser.opened.empty()) << "no payment page";
  const json::Json first = intents()[0];
  EXPECT_EQ(first["term_months"], 3);
  EXPECT_EQ(first["message"], "Happy birthday");
  EXPECT_FALSE(first.contains("billing"));
  const std::string key = first["idempotency_key"];
  EXPECT_TRUE(crypto::isUuidV4Text(key));

  const long long id = giftId();
  ASSERT_GT(id, 0);
  EXPECT_EQ(stored(id)["payment_method"], "apple_iap");
  EXPECT_EQ(stored(id)["status"], "pending_payment");
  EXPECT_EQ(purchase->page()._stage, GiftPurchasePageState::Stage::waiting);
  // The account is asked for after the reservation, then the store: it sells no gift here.
  const int reserved = firstRequest("POST", "/gifts/apple/intent");
  EXPECT_GE(reserved, 0);
  EXPECT_GT(firstRequest("GET", "/account/info"), reserved);
  EXPECT_EQ(purchase->page()._error, tr("store_offer_changed"));
  const std::optional<json::Json> kept = draft();
  ASSERT_TRUE(kept) << "a failed store purchase keeps its draft";
  EXPECT_EQ((*kept)["key"], key);

  // The page opened again, the same form: the same key and the same gift.
  purchase.reset();
  openPurchase();
  pay("Happy birthday");
  ASSERT_EQ(intents().size(), 2u);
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

TEST_F(GiftStoreRouteTlsTest, AnIntentAlreadyPaidGoesToTheReadyPageAndDropsItsDraft) {
  openPurchase();
  pay("Thanks");
  const long long id = giftId();
  ASSERT_GT(id, 0);
  ASSERT_TRUE(draft());
  backend::GiftRoutes::markPaid(state(), id);

  purchase.reset();
  openPurchase();
  purchase->page()._recipientName->setText("Leo");
  purchase->page()._messageText->setText("Thanks");
  purchase->tap(GiftPurchasePage::kPayKey);
  ASSERT_TRUE(purchase->settle([&] { return purchase->shows(GiftReadyPage::kPageKey); }));
  EXPECT_EQ(intents().size(), 2u);
  EXPECT_FALSE(draft()) << "the settled gift's draft is gone";
}

TEST_F(GiftStoreRouteTlsTest, WithoutStoreOffersThePagePaysOnTheWeb) {
  openPurchase(false);
  purchase->page()._recipientName->setText("Leo");
  purchase->tap(GiftPurchasePage::kPayKey);
  ASSERT_TRUE(purchase->settle([&] { return !purchase->page()._busy && purchase->page()._created.has_value(); }));
  EXPECT_EQ(server->requestCount("POST", "/gifts"), 1u);
  EXPECT_TRUE(intents().empty());
  EXPECT_EQ(browser.opened.size(), 1u);
}

}  // namespace
}  // namespace korvel::app
