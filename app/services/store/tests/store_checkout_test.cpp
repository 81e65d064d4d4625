// A store purchase against the scripted store, on virtual time: the catalogue is loaded from
// the store's products first, then each test launches a buy and answers it on the stream.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/call_results/tests/fake_account_state.h"
#include "app/services/checkout/transactions/purchase_error_handler.h"
#include "app/services/store/purchases/store_checkout_tables.h"
#include "app/services/store/purchases/store_purchase_keys.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/purchases/store_recovery_runs.h"
#include "app/services/store/tests/scripted_store.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using testing::ScriptedStore;
using testing::storeUpdate;

constexpr const char* kMonth = "app.korvelvpn.subscription.month";
constexpr const char* kYear = "app.korvelvpn.subscription.12months";

// What one buy told its caller, in order.
struct Told {
  // Cancels, errors and results share one list, so a test checks their order as well as their
  // number. Refusals are kept apart, and their place among the events is not recorded.
  std::vector<std::string> events;
  std::vector<StoreRefusal> refusals;
  std::vector<std::optional<std::string>> markers;

  // The callbacks hold a pointer to this object, so it must stay in place and outlive the checkout
  // it was passed to.
  StoreBuyCallbacks callbacks() {
    return {.onCanceled = [this] { events.push_back("canceled"); },
            .onError =
                [this](const std::string& text) {
                  events.push_back("error:" + text);
                  // The marker is read inside the callback because it is set only while the
                  // callback runs; reading it after the buy would give nullopt.
                  markers.push_back(MyPurch::failureMarker());
                },
            .onResult = [this](bool delivered) { events.push_back(delivered ? "result:true" : "result:false"); },
            .onRefused = [this](const StoreRefusal& refusal) { refusals.push_back(refusal); }};
  }
};

// A subscription as a store that lists offers describes it: its base plan alone.
StoreProductDetails subscription(std::string id, std::string period, std::int64_t micros) {
  // The token is built from the id here, before the id is moved into the product below. The price
  // text uses whole-number division, so 4'990'000 micros read "$4" while rawPrice is 4.99.
  StoreSubscriptionOfferDetails basePlan{.basePlanId = "base",
                                         .offerToken = id + "-base",
                                         .pricingPhases = {{.billingPeriod = period,
                                                            .formattedPrice = "$" + std::to_string(micros / 1'000'000),
                                                            .priceAmountMicros = micros,
                                                            .recurrenceMode = StoreRecurrenceMode::infinite}}};
  return {.id = std::move(id),
          .title = period,
          .price = basePlan.pricingPhases[0].formattedPrice,
          .rawPrice = static_cast<double>(micros) / 1e6,
          .currencyCode = "USD",
          .subscriptionOffers = std::vector<StoreSubscriptionOfferDetails>{basePlan},
          .subscriptionIndex = 0};
}

// Builds the event that Told records for an error whose text is the translation of this key, so
// expectations do not depend on the wording.
std::string error(std::string_view key) { return "error:" + MyAPI::tr(key); }

class StoreCheckoutTest : public ::testing::Test {
 protected:
  // The purchase state is static and outlives a test, so it is reset before anything else. The
  // scripted store, its products and the signed-in account must then be in place before the
  // catalogue is loaded, since a buy names its product by id.
  StoreCheckoutTest() {
    MyPurch::resetForTest();
    store = ScriptedStore::install();
    store->products = {subscription(kMonth, "P1M", 4'990'000), subscription(kYear, "P1Y", 39'990'000)};
    account.signIn("alice:1");
    // The load makes progress only while the executor runs, so its future is checked after the
    // executor is idle.
    async::Future<void> loaded = MyPurch::getPurchases();
    executor.runUntilIdle();
    EXPECT_TRUE(loaded.isReady() && !loaded.hasError()) << "the catalogue loads from the scripted store";
    EXPECT_EQ(MyPurch::productDetailsList().size(), 2u);
  }
  // The plugin is removed and the static state reset, so the next test does not start with this
  // test's store or checkouts.
  ~StoreCheckoutTest() override {
    installStorePlugin(nullptr);
    MyPurch::resetForTest();
  }

  // The account scope is captured at the moment of this call. A request made before another
  // sign-in therefore still belongs to the earlier account, which the account-change test relies
  // on.
  StoreBuyRequest request(std::string productId = kMonth) {
    return {.productId = std::move(productId),
            .account = captureAccountRequestScope(account),
            .clientId = "c7",
            .invoiceId = "inv-1"};
  }
  // The future is dropped because outcomes are read from the callbacks. Running until idle carries
  // the launch to the store without moving the clock forward by hand, so the checkout is left
  // waiting for an update or its time-out.
  void buy(Told& told, StoreBuyRequest asked) {
    MyPurch::buy(std::move(asked), told.callbacks()).ignore();
    executor.runUntilIdle();
  }
  // Updates in one batch reach the listeners through a single store delivery, and the executor
  // then runs until their handling has finished.
  void deliver(std::vector<StorePurchaseUpdate> batch) {
    store->deliver(batch);
    executor.runUntilIdle();
  }
  // The update names the monthly product, so it is meant for the checkout that request() starts by
  // default.
  static StorePurchaseUpdate failed(StoreError error) {
    StorePurchaseUpdate update = storeUpdate(kMonth, StorePurchaseStatus::error);
    update.error = std::move(error);
    return update;
  }

  // The clock, executor and scope come first so that they exist when the constructor body loads
  // the catalogue, and they are destroyed after the account and the store pointer.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  testing::FakeAccountState account;
  std::shared_ptr<ScriptedStore> store;
};

TEST_F(StoreCheckoutTest, TheStoreIsAskedForOneUnitUnderTheCheckoutsIdentity) {
  Told told;
  StoreBuyRequest asked = request();
  asked.quantity = 3;
  buy(told, asked);
  ASSERT_EQ(store->buys.size(), 1u);
  EXPECT_FALSE(store->buys[0].consumable) << "a subscription is bought as a non-consumable";
  EXPECT_EQ(store->buys[0].param.productDetails.id, kMonth);
  // Without a store account token the name is composed from the request: invoice "inv-1", client
  // "c7" and a final 0, joined by bars.
  EXPECT_EQ(store->buys[0].param.applicationUserName, "inv-1|c7|0");
  EXPECT_EQ(store->buys[0].param.quantity, 1) << "this store sells one unit at a time";
  // Opening the purchase sheet is no outcome, so the caller hears nothing until the store answers
  // on the stream.
  EXPECT_TRUE(told.events.empty());
}

TEST_F(StoreCheckoutTest, TheAppStoreIsAskedForSeveralUnitsAtOnce) {
  // The kind is switched after the catalogue has loaded, so the same products are now sold under
  // the App Store's rules: the quantity of 3 passes through unchanged, and the account token
  // replaces the composed name.
  store->storeKind = StoreKind::appStore;
  Told told;
  StoreBuyRequest asked = request();
  asked.quantity = 3;
  asked.storeAccountToken = "0A1B2C3D-0000-4000-8000-00000000000F";
  buy(told, asked);
  ASSERT_EQ(store->buys.size(), 1u);
  EXPECT_EQ(store->buys[0].param.quantity, 3);
  EXPECT_EQ(store->buys[0].param.applicationUserName, "0A1B2C3D-0000-4000-8000-00000000000F");
}

TEST_F(StoreCheckoutTest, ALaunchTheStoreRefusesOrFailsEndsWithItsRefusal) {
  struct Case {
    const char* name;
    bool opens;
    std::exception_ptr throws;
    std::optional<StoreRefusal> refusal;
    std::string told;
  };
  // A ChannelError gives a refusal whose detail joins code and message, "E_NETWORK: offline", or
  // is the code alone when the message is empty. A platform cancel tells the caller "result:false"
  // with no error text. Another exception type gives the general failure text and no refusal.
  const Case cases[] = {
      {"the sheet does not open", false, nullptr, StoreRefusal{.kind = "launch_refused"},
       error("failure_to_buy_please_try_again")},
      {"a platform error", true, std::make_exception_ptr(toolkit::channels::ChannelError("E_NETWORK", "offline")),
       StoreRefusal{.kind = "platform_exception", .detail = "E_NETWORK: offline"},
       "error:" + *PurchaseErrorHandler::handlePlatformError("E_NETWORK", "offline").message},
      {"a platform cancel", true, std::make_exception_ptr(toolkit::channels::ChannelError("purchase_cancelled", "")),
       StoreRefusal{.kind = "platform_exception", .detail = "purchase_cancelled"}, "result:false"},
      {"anything else", true, std::make_exception_ptr(std::runtime_error("odd")), std::nullopt,
       error("failure_to_buy_please_try_again")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->buyOpens = c.opens;
    store->buyThrows = c.throws;
    // The count is taken before the buy because other parts may already be listening; the checkout
    // has to bring it back to this number, not to zero.
    const int listening = store->listeners();
    Told told;
    buy(told, request());
    EXPECT_EQ(told.events, (std::vector<std::string>{c.told}));
    ASSERT_EQ(told.refusals.size(), c.refusal ? 1u : 0u);
    if (c.refusal) {
      EXPECT_EQ(told.refusals[0].kind, c.refusal->kind);
      EXPECT_EQ(told.refusals[0].detail, c.refusal->detail);
    }
    EXPECT_EQ(store->listeners(), listening) << "the checkout's subscription went";
    // Both tables must let go of the product after a failed launch. The next case buys the same
    // product, and an entry left in flight would end that buy at once.
    EXPECT_FALSE(storeCheckoutTables().issuedCheckouts.contains(kMonth));
    EXPECT_FALSE(storeCheckoutTables().checkoutInFlight.contains(kMonth));
    // The wait is twice the 300 seconds of the purchase time-out, so a timer still running after
    // the failed launch would add a second event.
    executor.advance(600s);
    EXPECT_EQ(told.events.size(), 1u) << "no time-out follows a failed launch";
  }
}

TEST_F(StoreCheckoutTest, GiftsAreNotSoldThroughTheStoreAndTheGooglePlayFormsTellOnlyWhileCurrent) {
  const AccountRequestScope alice = captureAccountRequestScope(account);
  std::vector<std::string> failed;
  // These gifts carry no offer, so none of the four forms can start a checkout; what differs is
  // whether they report it.
  auto gift = [&](bool current) {
    return StoreGiftPurchase{.account = alice,
                             .isCurrent = [current] { return current; },
                             .failed = [&failed](const std::string& text) { failed.push_back(text); }};
  };
  MyPurch::buyGiftApple(gift(false));
  MyPurch::buyGiftSubscriptionApple(gift(false));
  // The two Apple forms report the failure even though the gift is no longer current. The Google
  // forms below stay silent in that state, so the count remains 2, and with a current gift it
  // rises to 4.
  EXPECT_EQ(failed.size(), 2u);
  MyPurch::buyGiftGoogle(gift(false));
  MyPurch::buyGiftSubscriptionGoogle(gift(false));
  EXPECT_EQ(failed.size(), 2u);
  MyPurch::buyGiftGoogle(gift(true));
  MyPurch::buyGiftSubscriptionGoogle(gift(true));
  EXPECT_EQ(failed, std::vector<std::string>(4, MyAPI::tr("store_offer_changed")));
  Told told;
  StoreBuyRequest asked = request();
  // An ordinary buy marked as a gift is turned down before the store is asked, with the same text
  // as the gift forms.
  asked.giftPurpose = true;
  buy(told, asked);
  EXPECT_EQ(told.events, (std::vector<std::string>{error("store_offer_changed")}));
  EXPECT_TRUE(store->buys.empty());
}

// The gift forms sell the gift offer through one store checkout for the backend's intent: the
// store gets the intent's account token, and the checkout's outcomes reach the gift's
// callbacks; an offer of the other kind of gift product is an offer that changed.
TEST_F(StoreCheckoutTest, AGiftFormBuysTheGiftOfferUnderTheIntentsTokenAndTellsItsOutcome) {
  constexpr const char* kGift = "app.korvelvpn.gift.3months.q1";
  constexpr const char* kToken = "5f0c2a9e-4b1d-4c3a-9e7f-000000000001";
  // The fixture loaded the catalogue before this product existed, so it has to be loaded again for
  // offerById to find the gift. The product has no subscription offers, which makes it a one-off
  // gift.
  store->products.push_back({.id = kGift, .title = "Gift", .price = "$9.99", .rawPrice = 9.99, .currencyCode = "USD"});
  async::Future<void> loaded = MyPurch::getPurchases();
  executor.runUntilIdle();
  ASSERT_TRUE(loaded.isReady() && !loaded.hasError());
  const std::optional<StoreOffer> offer = MyPurch::offerById(std::string(kGift));
  ASSERT_TRUE(offer);

  std::vector<std::string> told;
  const AccountRequestScope alice = captureAccountRequestScope(account);
  // A fresh gift is made for every form call, since the form takes it by value. Its callbacks
  // write to the list above, so that list must outlive the checkouts.
  auto gift = [&] {
    return StoreGiftPurchase{.account = alice,
                             .clientId = "c7",
                             .intentId = "42",
                             .storeAccountToken = kToken,
                             .isCurrent = [] { return true; },
                             .offer = offer,
                             .canceled = [&told] { told.push_back("canceled"); },
                             .failed = [&told](const std::string& text) { told.push_back("failed:" + text); },
                             .completed = [&told](bool delivered) { told.push_back(delivered ? "completed:true" : "completed:false"); }};
  };

  // The offer is for a one-off gift and this form sells subscriptions, so the mismatch ends the
  // purchase before the store sees it.
  MyPurch::buyGiftSubscriptionApple(gift());
  executor.runUntilIdle();
  EXPECT_EQ(told, (std::vector<std::string>{"failed:" + MyAPI::tr("store_offer_changed")})) << "a one-off gift is no subscription";
  EXPECT_TRUE(store->buys.empty());

  struct Case {
    const char* name;
    void (*form)(StoreGiftPurchase);
    StorePurchaseUpdate answer;
    std::vector<std::string> told;
  };
  StorePurchaseUpdate refused = storeUpdate(kGift, StorePurchaseStatus::error);
  refused.error = StoreError{.code = "item_unavailable", .message = "Not now"};
  // The gift callbacks follow the checkout's outcomes. A cancel gives two calls, canceled and then
  // completed with false; a refusal gives one failure with the store's message in brackets; and a
  // purchase that the server does not verify is a failure, not a completion.
  const Case cases[] = {
      {"App Store, cancelled", &MyPurch::buyGiftApple, storeUpdate(kGift, StorePurchaseStatus::canceled),
       {"canceled", "completed:false"}},
      {"Google Play, refused", &MyPurch::buyGiftGoogle, refused,
       {"failed:" + MyAPI::tr("failure_to_buy_please_try_again") + " (Not now)"}},
      {"Google Play, bought", &MyPurch::buyGiftGoogle, storeUpdate(kGift, StorePurchaseStatus::purchased),
       {"failed:" + MyAPI::tr("server_verification_failed")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    // Earlier purchases are cleared so that the size check counts this case alone. The same gift
    // is bought three times, which works only because each checkout leaves the in-flight table
    // when it ends.
    store->buys.clear();
    c.form(gift());
    executor.runUntilIdle();
    ASSERT_EQ(store->buys.size(), 1u);
    EXPECT_TRUE(store->buys[0].consumable);
    EXPECT_EQ(store->buys[0].param.productDetails.id, kGift);
    EXPECT_EQ(store->buys[0].param.applicationUserName, kToken);
    EXPECT_TRUE(told.empty()) << "the store has not answered yet";
    deliver({c.answer});
    EXPECT_EQ(told, c.told);
    EXPECT_FALSE(storeCheckoutTables().checkoutInFlight.contains(kGift));
  }
}

TEST_F(StoreCheckoutTest, ACancelEndsTheCheckoutOnceAndStopsListening) {
  struct Case {
    const char* name;
    StorePurchaseUpdate update;
    std::optional<std::string> detail;
  };
  // The status is error, not canceled; the code "user_cancelled" alone makes the checkout treat it
  // as a cancel. The message then becomes the refusal's detail, while a plain cancel has none.
  StorePurchaseUpdate byError = failed({.code = "user_cancelled", .message = "The user cancelled"});
  // A cancel that names no product still ends the waiting checkout, unlike a purchase that names
  // none, which is skipped.
  const Case cases[] = {
      {"a cancel of no named product", storeUpdate("", StorePurchaseStatus::canceled), std::nullopt},
      {"an error that reads as a cancel", byError, "The user cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int listening = store->listeners();
    Told told;
    buy(told, request());
    // Exactly one subscription is added by a checkout, and it has to be gone after the cancel so
    // that later updates do not reach a finished buy.
    ASSERT_EQ(store->listeners(), listening + 1);
    deliver({c.update});
    EXPECT_EQ(told.events, (std::vector<std::string>{"canceled", "result:false"}));
    ASSERT_EQ(told.refusals.size(), 1u);
    EXPECT_EQ(told.refusals[0].kind, "canceled");
    EXPECT_EQ(told.refusals[0].detail, c.detail);
    EXPECT_EQ(store->listeners(), listening);
    EXPECT_FALSE(storeCheckoutTables().checkoutInFlight.contains(kMonth));
    EXPECT_FALSE(storeCheckoutTables().issuedCheckouts.contains(kMonth)) << "a cancelled checkout is forgotten";
  }
}

TEST_F(StoreCheckoutTest, AStoreErrorShowsItsTextWithTheDetailAppendedOnce) {
  struct Case {
    StoreError error;
    std::string text;
    std::optional<std::string> detail;
  };
  // Message and details are joined as "Item unavailable: sku" and put in brackets after the text.
  // Without either, as for "response_12", no brackets appear and the detail is nullopt. In the
  // last case the handler's own text is expected as it stands, with nothing appended.
  const Case cases[] = {
      {{.code = "DEVELOPER_ERROR", .message = "Item unavailable", .details = "sku"},
       MyAPI::tr("product_not_found_in_store") + " (Item unavailable: sku)",
       "Item unavailable: sku"},
      {{.code = "response_12"}, MyAPI::tr("product_not_found_in_store"), std::nullopt},
      {{.code = "store_problem", .message = "Broken"},
       *PurchaseErrorHandler::handlePlatformError("store_problem", "Broken").message,
       "Broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.code);
    Told told;
    buy(told, request());
    deliver({failed(c.error)});
    EXPECT_EQ(told.events, (std::vector<std::string>{"error:" + c.text}));
    ASSERT_EQ(told.refusals.size(), 1u);
    EXPECT_EQ(told.refusals[0].kind, "stream_error");
    EXPECT_EQ(told.refusals[0].detail, c.detail);
  }
}

TEST_F(StoreCheckoutTest, NoAnswerWithinFiveMinutesTimesOutOnceAndALaterAnswerChangesNothing) {
  Told told;
  buy(told, request());
  // The limit is 300 seconds: nothing is told at 299, and the next second brings the time-out.
  executor.advance(299s);
  EXPECT_TRUE(told.events.empty());
  executor.advance(1s);
  EXPECT_EQ(told.events, (std::vector<std::string>{error("store_purchase_timeout")}));
  // The late purchase finds no waiting caller, so it adds no event, and the further 600 seconds
  // show that the time-out does not repeat.
  deliver({storeUpdate(kMonth, StorePurchaseStatus::purchased, "GPA.1")});
  executor.advance(600s);
  EXPECT_EQ(told.events.size(), 1u);
  EXPECT_FALSE(storeCheckoutTables().checkoutInFlight.contains(kMonth));
  EXPECT_EQ(storeCheckoutTables().issuedCheckouts.at(kMonth).size(), 1u)
      << "a timed-out checkout stays issued: a late purchase may still be its";
}

TEST_F(StoreCheckoutTest, WhileAnEarlierCheckoutIsStillIssuedAPurchaseWithoutIdentityGoesToTheRecovery) {
  Told first;
  buy(first, request());
  // The first checkout times out here. It leaves the in-flight table, so a second buy is allowed,
  // but it stays issued, so two checkouts could now own a purchase of this product.
  executor.advance(300s);
  Told second;
  buy(second, request());
  // The update does not say which checkout it belongs to. With two candidates the purchase is not
  // credited to either; the recovery takes it and the waiting caller is told that activation is
  // pending.
  deliver({storeUpdate(kMonth, StorePurchaseStatus::purchased, "GPA.2")});
  EXPECT_EQ(second.events, (std::vector<std::string>{error("store_activation_pending")}));
  EXPECT_EQ(second.markers, (std::vector<std::optional<std::string>>{"store_activation_pending"}));
  EXPECT_EQ(MyPurch::failureMarker(), std::nullopt) << "the marker holds only during the callback";
  EXPECT_EQ(storeRecovery().tally().pending, 1) << "the recovery keeps the purchase";
}

TEST_F(StoreCheckoutTest, ASecondBuyOfAProductInFlightEndsAtOnceAndTheFirstGoesOn) {
  Told first;
  buy(first, request());
  Told second;
  // The product is still in flight, so this buy ends without reaching the store, and the store's
  // list stays at one purchase.
  buy(second, request());
  EXPECT_EQ(second.events, (std::vector<std::string>{error("store_activation_pending")}));
  EXPECT_EQ(second.markers, (std::vector<std::optional<std::string>>{"store_activation_pending"}));
  EXPECT_EQ(store->buys.size(), 1u);
  // The first checkout ends in its own verification, not in the recovery. The rejected buy has
  // therefore not counted as a second possible owner of the purchase.
  deliver({storeUpdate(kMonth, StorePurchaseStatus::purchased, "GPA.3")});
  EXPECT_EQ(first.events, (std::vector<std::string>{error("server_verification_failed")}));
  EXPECT_EQ(second.events.size(), 1u);
}

TEST_F(StoreCheckoutTest, AnUpdateOfAnotherProductIsSkippedAndThePurchaseEndsUnverified) {
  Told told;
  buy(told, request());
  // The three updates arrive in one batch, so skipping one must not stop the next from being
  // looked at. The pending one does name the right product, but it is not final.
  deliver({storeUpdate(kYear, StorePurchaseStatus::purchased, "GPA.9"), storeUpdate("", StorePurchaseStatus::purchased),
           storeUpdate(kMonth, StorePurchaseStatus::pending)});
  EXPECT_TRUE(told.events.empty()) << "another product, an unnamed purchase and a pending one leave it waiting";
  deliver({storeUpdate(kMonth, StorePurchaseStatus::purchased, "GPA.4")});
  EXPECT_EQ(told.events, (std::vector<std::string>{error("server_verification_failed")}));
  // Completing a purchase tells the store that it was delivered, so that must not happen before
  // the server has verified it.
  EXPECT_TRUE(store->completed.empty()) << "an unverified purchase is not completed with the store";
}

TEST_F(StoreCheckoutTest, APurchaseArrivingAfterTheAccountChangedIsDeferredAndTellsNobody) {
  Told told;
  buy(told, request());
  // The sign-in comes after the launch, so the checkout still holds alice's scope when the
  // purchase arrives under bob.
  account.signIn("bob:1");
  StorePurchaseUpdate late = storeUpdate(kMonth, StorePurchaseStatus::purchased, "GPA.5");
  // The name matches the launched checkout exactly, so the purchase is deferred because of the
  // account change and not because its owner is unclear.
  late.applicationUserName = "inv-1|c7|0";
  deliver({late});
  EXPECT_TRUE(told.events.empty());
  // The receipt is kept under its key and counted as pending, so the purchase is not lost although
  // no callback reports it.
  EXPECT_TRUE(storeCheckoutTables().deferredReceipts.contains(storeReceiptKey(late)));
  EXPECT_FALSE(storeCheckoutTables().checkoutInFlight.contains(kMonth)) << "the checkout ended";
  EXPECT_EQ(storeRecovery().tally().pending, 1);
}

}  // namespace
}  // namespace korvel::app
