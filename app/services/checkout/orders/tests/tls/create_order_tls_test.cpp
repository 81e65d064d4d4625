// The order call against the local HTTPS backend over real TLS: an order paid on the backend's
// payment page through the browser, the Idempotency-Key of one order body within and after
// its lifetime, the retries inside the call (their waits on virtual time), and how every
// refusal reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/models/ru_closed_answer.h"
#include "app/models/shared_capacity.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/orders/create_order.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "app/services/checkout/pending_orders_call.h"
#include "app/services/checkout/replacing_invoice.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "lib/text/url.h"
#include "testing/backend/service_api/billing/payment_page.h"
#include "testing/backend/service_api/order_book.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using backend::BackendAnswer;
using backend::OrderRoutes;
using backend::refusal;
using namespace std::chrono_literals;

// Gives each test a signed-in account on the local backend and puts the order call's time under
// its control. Waits inside the call cost no real time, and their lengths are kept for the tests
// to compare.
class CreateOrderTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // When the base fixture isn't active, nothing is replaced here, and TearDown skips the same
    // steps.
    if (!active) return;
    clearCheckoutKeys();
    setReplacingInvoiceId(std::nullopt);
    // Saved before the replacement below, so that TearDown has the real sources to put back.
    saved = orderTimeSources();
    orderTimeSources() = {
        .now = [this] { return clock.now(); },
        .pause =
            [this](time::Duration d) {
              // Records the wait in whole seconds. The clock is then moved by the full length, so
              // checkout keys age during a pause as they would in real time.
              pauses.push_back(std::chrono::duration_cast<std::chrono::seconds>(d));
              clock.advance(d);
              // The future is already complete, so the call carries on without waiting.
              return toolkit::async::makeReadyFuture();
            },
    };
  }
  void TearDown() override {
    if (active) {
      // The installed functions point into this fixture, so the old sources return before it is
      // destroyed. The base fixture, set up first, is torn down last.
      orderTimeSources() = saved;
      clearCheckoutKeys();
      setReplacingInvoiceId(std::nullopt);
    }
    SignedInTlsTest::TearDown();
  }

  OrderRoutes& orders() { return server->serviceApi().module<OrderRoutes>(); }
  CreateOrderArgs args() {
    return {.pricingId = "m1", .currency = "USD", .paymentMethod = "stripe_card", .groupId = "de", .cityId = "ber"};
  }
  DataOrFailure<OrderResponse> order(CreateOrderArgs a) { return wait(createOrder(std::move(a))); }
  DataOrFailure<OrderResponse> order() { return order(args()); }
  // Rebuilds the text under which the order call files its key, from the current account revision
  // and the body. It matches just while the revision and the replaced invoice are what they were
  // when the order went out.
  std::string material(const CreateOrderArgs& a) {
    return checkoutKeyMaterial(MyAPI::accountRevision().value(), createOrderBody(a));
  }
  std::vector<std::string> pendingInvoices() {
    // Asks the backend through the app's own call. A failed read marks the test as failed and
    // returns an empty list, so a check that an id is missing can't pass unnoticed.
    DataOrFailure<std::vector<PendingOrder>> pending = wait(getPendingOrders());
    EXPECT_TRUE(pending.isSuccess()) << pending.message().value_or("");
    std::vector<std::string> ids;
    if (pending.data()) {
      for (const PendingOrder& o : *pending.data()) ids.push_back(o.invoiceId);
    }
    return ids;
  }
  // Counts the orders the backend made, not the requests it received, which is how the tests tell
  // a repeat from a second order. The lock is taken first and handed to the order book.
  int bookSize() {
    auto lock = backend::lockState(server->serviceApi().state());
    return static_cast<int>(backend::OrderBook(server->serviceApi().state(), lock).all().size());
  }
  // Looks straight into the backend's state, so the answer doesn't depend on anything the app has
  // cached.
  bool accountHasService(const std::string& id) {
    auto lock = backend::lockState(server->serviceApi().state());
    return server->serviceApi().state().service(lock, id) != nullptr;
  }

  time::VirtualClock clock;
  // One entry for each wait since the last clear, in order.
  std::vector<std::chrono::seconds> pauses;
  OrderTimeSources saved;
};

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST_F(CreateOrderTlsTest, OrderPaidOnThePaymentPageLeavesThePendingListAndGivesTheService) {
  const DataOrFailure<OrderResponse> made = order();
  ASSERT_TRUE(made.isSuccess()) << made.message().value_or("");
  const OrderResponse& answer = *made.data();
  EXPECT_FALSE(answer.paid);
  EXPECT_FALSE(answer.promoDropped);
  ASSERT_TRUE(answer.paymentUrl);
  const std::optional<text::Url> url = text::Url::parse(*answer.paymentUrl);
  ASSERT_TRUE(url) << *answer.paymentUrl;
  EXPECT_EQ(url->schemeLower(), "https");
  EXPECT_FALSE(url->host().empty());
  // Checked before the page opens, so that the later absence from the list can be put down to the
  // payment.
  EXPECT_TRUE(contains(pendingInvoices(), answer.invoiceId)) << "unpaid, the order is pending";
  EXPECT_FALSE(accountHasService(answer.serviceId));

  testing::FakeBrowser browser;
  // The browser loads the payment page, and that load settles the order on the backend. The future
  // reports whether it went through.
  toolkit::async::Future<bool> opened = browser.launch(*answer.paymentUrl);
  ASSERT_TRUE(pump(opened));
  EXPECT_TRUE(opened.value()) << "page status " << browser.pageStatus;
  // One load means that the link was opened once and the payment wasn't repeated.
  EXPECT_EQ(server->serviceApi().module<backend::PaymentPage>().loads(), 1);

  EXPECT_FALSE(contains(pendingInvoices(), answer.invoiceId)) << "paid, it left the pending list";
  EXPECT_TRUE(accountHasService(answer.serviceId)) << "the account gained the service it paid for";
}

TEST_F(CreateOrderTlsTest, FailedOrUnansweredPaymentLeavesTheOrderPending) {
  for (const std::string outcome : {"failed", "hang"}) {
    // Both rounds send the same body. Without this, the second would still have the first one's
    // key and be answered with the same order.
    clearCheckoutKeys();
    const DataOrFailure<OrderResponse> made = order();
    ASSERT_TRUE(made.isSuccess()) << made.message().value_or("");
    testing::FakeBrowser browser;
    browser.outcome = outcome;
    toolkit::async::Future<bool> opened = browser.launch(*made.data()->paymentUrl);
    ASSERT_TRUE(pump(opened));
    EXPECT_FALSE(opened.value()) << outcome;
    EXPECT_TRUE(contains(pendingInvoices(), made.data()->invoiceId)) << outcome;
    EXPECT_FALSE(accountHasService(made.data()->serviceId)) << outcome;
  }
}

TEST_F(CreateOrderTlsTest, SameBodyKeepsItsKeyFor120SecondsFromTheFirstCall) {
  const DataOrFailure<OrderResponse> first = order();
  ASSERT_TRUE(first.isSuccess());
  // At 100 s the key is still alive, so the second call reuses it and the backend answers with the
  // order it already has.
  clock.advance(100s);
  const DataOrFailure<OrderResponse> again = order();
  ASSERT_TRUE(again.isSuccess());
  EXPECT_EQ(again.data()->invoiceId, first.data()->invoiceId) << "the backend answered the same order";
  // Now 130 s after the first call but 30 s after the second. A new order here proves that the
  // lifetime runs from the first call and that reuse doesn't extend it.
  clock.advance(30s);
  const DataOrFailure<OrderResponse> later = order();
  ASSERT_TRUE(later.isSuccess());
  EXPECT_NE(later.data()->invoiceId, first.data()->invoiceId) << "130 s after the first call: a new order";

  const std::vector<std::string> keys = orders().idempotencyKeys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], keys[1]);
  EXPECT_NE(keys[1], keys[2]);
  // Three requests made two orders, since the repeat at 100 s added none.
  EXPECT_EQ(bookSize(), 2);

  // Another body, or another account revision, is another order with its own key.
  CreateOrderArgs other = args();
  // A different city is enough to change the body and with it the key.
  other.cityId = "muc";
  ASSERT_TRUE(order(other).isSuccess());
  EXPECT_NE(orders().idempotencyKeys().back(), keys[2]);
  EXPECT_NE(checkoutKeyMaterial(1, createOrderBody(args())), checkoutKeyMaterial(2, createOrderBody(args())));
}

// Posts by hand, because the order call would make a fresh key for a changed body and never reach
// this refusal.
TEST_F(CreateOrderTlsTest, BackendRefusesAKeyReusedForAnotherBody) {
  ASSERT_TRUE(order().isSuccess());
  toolkit::http::Options options;
  options.headers.set("Authorization", "Bearer " + testing::accessTokenOf(kOwner, std::chrono::hours(1)));
  // The key of the order just made, now paired with a different city.
  options.headers.set("Idempotency-Key", orders().idempotencyKeys().at(0));
  // Accepts every status, so the 422 arrives as a response whose body can be read.
  options.validateStatus = [](int) { return true; };
  json::Json other = createOrderBody(args());
  other["city_id"] = "muc";
  toolkit::async::Future<toolkit::http::Response> posting =
      MyAPI::_http().post(ApiEndpoint::current() + "/orders/create", other, options);
  ASSERT_TRUE(pump(posting));
  EXPECT_EQ(posting.value().statusCode, 422);
  EXPECT_EQ(posting.value().data["error_code"], "idempotency_key_reused");
  // The refused request left no second order behind.
  EXPECT_EQ(bookSize(), 1);
}

TEST_F(CreateOrderTlsTest, DefiniteRefusalForgetsTheKeyUnknownOutcomeKeepsIt) {
  // A queued answer is given to the next order request in place of the normal handling.
  orders().queueOrderAnswer(refusal(422, "tariff_unavailable", "This plan is gone"));
  const DataOrFailure<OrderResponse> refused = order();
  EXPECT_EQ(refused.message(), "This plan is gone");
  EXPECT_EQ(refused.code(), "tariff_unavailable");
  EXPECT_FALSE(hasCheckoutKey(material(args())));
  ASSERT_TRUE(order().isSuccess());
  const std::vector<std::string> keys = orders().idempotencyKeys();
  EXPECT_NE(keys[0], keys[1]) << "after a definite refusal the next call has a new key";

  // The successful order above left a key for the same body. It is dropped so that the key found
  // at the end belongs to this part.
  clearCheckoutKeys();
  // A server error without a failure code doesn't say whether the order was made, so the call may
  // not treat it as refused.
  orders().queueOrderAnswer(BackendAnswer{503, json::Json{{"status", "error"}}});
  const DataOrFailure<OrderResponse> open = order();
  EXPECT_EQ(open.code(), kCheckoutProcessingCode);
  // The details are held in a std::any, and the pointer form of the cast gives null for another
  // type, so the assertion checks the type as well.
  const auto* unknown = std::any_cast<CheckoutOutcomeUnknown>(&open.details());
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(*unknown, (CheckoutOutcomeUnknown{.paymentMethod = "stripe_card", .reason = "server_error"}));
  EXPECT_TRUE(hasCheckoutKey(material(args()))) << "an open outcome keeps the key for the retry";
}

TEST_F(CreateOrderTlsTest, ProcessingAnswersAreWaitedOutThenTheOutcomeIsUnknownAndThePendingReadFindsIt) {
  // The order is made at once, but four answers in a row say that it is still being processed.
  // That uses up the call's attempts: one first try and three repeats, with a wait before each
  // repeat.
  orders().processingAfterCreate(4, "0");
  const DataOrFailure<OrderResponse> open = order();
  EXPECT_EQ(open.code(), kCheckoutProcessingCode);
  EXPECT_EQ(open.message(), MyAPI::tr("checkout_recovery_title"));
  const auto* unknown = std::any_cast<CheckoutOutcomeUnknown>(&open.details());
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->reason, "processing");
  EXPECT_EQ(pauses, (std::vector<std::chrono::seconds>{1s, 1s, 1s})) << "three waits of retry-after 0 clamped to 1 s";
  const std::vector<std::string> keys = orders().idempotencyKeys();
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], keys[3]) << "every attempt of the call carries the same key";
  EXPECT_TRUE(hasCheckoutKey(material(args())));
  // The shared key lets the backend recognise the repeats. With a new key for each attempt there
  // could be four orders.
  EXPECT_EQ(bookSize(), 1) << "four attempts, one order";

  // The order was made: the pending read finds it, and the same order sent again is answered.
  const std::vector<std::string> pending = pendingInvoices();
  ASSERT_EQ(pending.size(), 1u);
  // Only 3 s of virtual time have passed, so the kept key is still valid and leads back to the
  // order found in the pending list.
  const DataOrFailure<OrderResponse> again = order();
  ASSERT_TRUE(again.isSuccess()) << again.message().value_or("");
  EXPECT_EQ(again.data()->invoiceId, pending[0]);
}

TEST_F(CreateOrderTlsTest, RetryAfterIsReadAsWholeSecondsBetweenOneAndTen) {
  struct Case {
    std::string header;
    std::chrono::seconds wait;
  };
  const Case cases[] = {{"abc", 3s}, {"", 3s}, {"0", 1s}, {" 4 ", 4s}, {"60", 10s}, {"-2", 3s}};
  // Keys and pauses are cleared for each header. A leftover key would repeat the previous order,
  // and leftover pauses would spoil the comparison.
  for (const Case& c : cases) {
    clearCheckoutKeys();
    pauses.clear();
    // One processing answer and then the order, so each case has exactly one wait to measure.
    orders().processingAfterCreate(1, c.header);
    const DataOrFailure<OrderResponse> made = order();
    EXPECT_TRUE(made.isSuccess()) << c.header;
    EXPECT_EQ(pauses, std::vector<std::chrono::seconds>{c.wait}) << "retry-after '" << c.header << "'";
  }
}

TEST_F(CreateOrderTlsTest, DroppedConnectionIsTriedOnceMoreAfterOneSecond) {
  // The fault is limited to one use, so the repeat gets through and the user sees no failure.
  server->setFault("POST", "/orders/create", {.dropConnection = true, .times = 1});
  const DataOrFailure<OrderResponse> made = order();
  EXPECT_TRUE(made.isSuccess()) << made.message().value_or("");
  EXPECT_EQ(pauses, std::vector<std::chrono::seconds>{1s});

  clearCheckoutKeys();
  pauses.clear();
  // Every attempt dropped (the client's own resend on a fresh connection included).
  server->setFault("POST", "/orders/create", {.dropConnection = true});
  const DataOrFailure<OrderResponse> lost = order();
  server->clearFaults();
  EXPECT_EQ(lost.code(), kCheckoutProcessingCode);
  const auto* unknown = std::any_cast<CheckoutOutcomeUnknown>(&lost.details());
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->reason, "timeout");
  EXPECT_EQ(pauses, std::vector<std::chrono::seconds>{1s}) << "one pause, one repeat";
  // A lost connection doesn't show whether the order arrived, so the key must survive for a later
  // attempt to find it.
  EXPECT_TRUE(hasCheckoutKey(material(args())));
}

TEST_F(CreateOrderTlsTest, UnpaidOlderOrderSendsAChangedBodyUnderItsOwnKeyAndSaysThePromoWasDropped) {
  CreateOrderArgs promo = args();
  promo.promoCode = "SPRING20";
  promo.promoQuoteId = "q-1";
  // A promo held by an unpaid order isn't final: the call changes the body and tries once more by
  // itself. How it changes depends on whether the answer names that older order.
  BackendAnswer unpaid = refusal(409, "promo_already_used", "Held by another order");
  unpaid.body["reason"] = "unpaid_order";
  orders().queueOrderAnswer(unpaid);
  const DataOrFailure<OrderResponse> made = order(promo);
  ASSERT_TRUE(made.isSuccess()) << made.message().value_or("");
  EXPECT_TRUE(made.data()->promoDropped) << "the screen tells the user before the payment opens";
  // The recorded bodies include refused ones, so the first attempt and the resend can be compared.
  // The quote id has to go together with the code it belongs to.
  const json::Json sent = orders().orders();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["promo_code"], "SPRING20");
  EXPECT_FALSE(sent[1].contains("promo_code"));
  EXPECT_FALSE(sent[1].contains("promo_quote_id"));
  const std::vector<std::string> keys = orders().idempotencyKeys();
  EXPECT_NE(keys[0], keys[1]) << "a key is only ever sent with the one body it was made for";

  // With the older order named, the new one replaces it and keeps the promo code.
  clearCheckoutKeys();
  // The id comes as text with blanks around it and must go out as the number 77.
  unpaid.body["pending_order_id"] = " 77 ";
  orders().queueOrderAnswer(unpaid);
  const DataOrFailure<OrderResponse> replacing = order(promo);
  ASSERT_TRUE(replacing.isSuccess()) << replacing.message().value_or("");
  EXPECT_FALSE(replacing.data()->promoDropped);
  const json::Json resent = orders().orders();
  // Index 3 is the resend of this second call. Bodies 0 and 1 belong to the call before, and 2 is
  // the attempt refused here.
  EXPECT_EQ(resent[3]["replaces_invoice_id"], 77);
  EXPECT_EQ(resent[3]["promo_code"], "SPRING20");

  // A second such answer in one call is a refusal: the promo's own text.
  clearCheckoutKeys();
  unpaid.body.erase("pending_order_id");
  // Queued twice: the first answer triggers the resend without the promo, and the second meets
  // that resend and ends the call.
  orders().queueOrderAnswer(unpaid);
  orders().queueOrderAnswer(unpaid);
  const DataOrFailure<OrderResponse> twice = order(promo);
  EXPECT_EQ(twice.message(), MyAPI::tr("promo_already_used"));
  EXPECT_EQ(twice.code(), "promo_already_used");
}

TEST_F(CreateOrderTlsTest, RefusalsReadAsTheirFailures) {
  BackendAnswer closed = refusal(409, "location_not_open_from_russia", "closed");
  closed.body["alternatives"] = json::Json::array({{{"group_id", "fi"}, {"package_id", "p-fi"}}});
  BackendAnswer gateway = refusal(503, "gateway_unavailable", "down");
  // The details name an alternative but no failed method, which has to be filled in from the
  // order.
  gateway.body["data"] = {{"alternatives", json::Json::array({"paypal"})}};
  BackendAnswer exists = refusal(409, "entry_exists", "");
  exists.body["reason"] = "open_order";
  exists.body["invoice_id"] = "88";
  BackendAnswer capacity = refusal(409, "shared_capacity_limited", "full");
  // The blank makes this unusable as a failure code, while the backend's message is still shown.
  BackendAnswer badCode = refusal(422, "bad code", "The backend's own words");
  BackendAnswer processingCode = refusal(422, std::string(101, 'a'), "long");

  struct Case {
    const char* name;
    BackendAnswer answer;
    CreateOrderArgs args;
    std::optional<std::string> message;
    std::optional<std::string> code;
  };
  CreateOrderArgs entry = args();
  entry.entryForExit = 5;
  CreateOrderArgs promo = args();
  promo.promoCode = "SPRING20";
  CreateOrderArgs store = args();
  store.paymentMethod = "googlepay";
  // The same code can read differently by order: an unavailable gateway has one text for a card
  // and another for a store method. Most messages come from the app's own translations, and the
  // backend's words are used when the code isn't one the app explains.
  const Case cases[] = {
      {"closed", closed, args(), MyAPI::tr("ru_closed_title"), "location_not_open_from_russia"},
      {"gateway", gateway, args(), MyAPI::tr("checkout_gateway_unavailable_body"), "gateway_unavailable"},
      {"store gateway", gateway, store, MyAPI::tr("checkout_no_answer"), "gateway_unavailable"},
      {"entry exists", exists, entry, MyAPI::_getErrorMessage(409), "entry_exists"},
      {"entry refusal", refusal(409, "entry_products_off", "x"), entry, MyAPI::tr("pe_err_products_off"), "entry_products_off"},
      {"trial limit", refusal(409, "trial_quantity_limit", "x"), args(), MyAPI::tr("trial_quantity_limit"), std::nullopt},
      {"capacity", capacity, args(), std::nullopt, "shared_capacity_limited"},
      {"promo", refusal(409, "promo_expired", "x"), promo, MyAPI::tr("promo_expired"), "promo_expired"},
      {"plain", refusal(422, "other", "The backend's own words"), args(), "The backend's own words", "other"},
      {"code with a blank", badCode, args(), "The backend's own words", std::nullopt},
      {"code too long", processingCode, args(), "long", std::nullopt},
      {"no message", BackendAnswer{404, json::Json{{"status", "error"}}}, args(), MyAPI::_getErrorMessage(404), std::nullopt},
      {"success without data", BackendAnswer{200, json::Json{{"status", "error"}}}, args(), MyAPI::tr("unexpected_error"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Several cases share a body, so each starts without a key.
    clearCheckoutKeys();
    orders().queueOrderAnswer(c.answer);
    const DataOrFailure<OrderResponse> refused = order(c.args);
    EXPECT_FALSE(refused.isSuccess()) << c.name;
    // An empty message in a case means that the text isn't compared. The code is compared in every
    // case, so an empty one there means that the failure must carry none.
    if (c.message) {
      EXPECT_EQ(refused.message(), c.message) << c.name;
    }
    EXPECT_EQ(refused.code(), c.code) << c.name;
    // This holds for the 503 with a code, too: the code makes it a definite refusal, unlike a bare
    // 503, which keeps the key.
    EXPECT_FALSE(hasCheckoutKey(material(c.args))) << c.name << ": a definite refusal forgets the key";
  }

  clearCheckoutKeys();
  // The loop compares messages and codes. From here on the same answers are sent again to look at
  // the details, whose type depends on the refusal.
  orders().queueOrderAnswer(closed);
  const DataOrFailure<OrderResponse> closedResult = order();
  const auto* alternatives = std::any_cast<RuClosedAnswer>(&closedResult.details());
  ASSERT_NE(alternatives, nullptr);
  ASSERT_EQ(alternatives->alternatives.size(), 1u);
  EXPECT_EQ(alternatives->alternatives[0].groupId, "fi");

  orders().queueOrderAnswer(gateway);
  const DataOrFailure<OrderResponse> gatewayResult = order();
  const auto* down = std::any_cast<GatewayUnavailable>(&gatewayResult.details());
  ASSERT_NE(down, nullptr);
  // Taken from the order's own payment method.
  EXPECT_EQ(down->method, "stripe_card");
  ASSERT_EQ(down->alternatives.size(), 1u);
  EXPECT_EQ(down->alternatives[0].method, "paypal");

  orders().queueOrderAnswer(exists);
  // Uses the arguments of a paired-entry order, for which this refusal is meant, and the open
  // order with its invoice can be reopened.
  const DataOrFailure<OrderResponse> existsResult = order(entry);
  const auto* open = std::any_cast<EntryExistsAnswer>(&existsResult.details());
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->reopensOrder());

  orders().queueOrderAnswer(capacity);
  const DataOrFailure<OrderResponse> capacityResult = order();
  EXPECT_NE(std::any_cast<SharedCapacityAnswer>(&capacityResult.details()), nullptr);
}

TEST_F(CreateOrderTlsTest, AccountThatChangedDuringTheCallEndsItSupersededAndKeepsTheKey) {
  CreateOrderArgs gone = args();
  // The caller is gone before the call starts, so the check has to come before the first request.
  gone.isCurrent = [] { return false; };
  const DataOrFailure<OrderResponse> before = order(gone);
  EXPECT_EQ(before.code(), kAccountSupersededCode);
  EXPECT_EQ(before.message(), MyAPI::tr("promo_account_changed"));
  EXPECT_TRUE(orders().orders().empty()) << "nothing is sent for a caller that moved on";

  CreateOrderArgs stale = args();
  // A revision one ahead of the current one can't match, which stands for an account that changed
  // since the order was prepared.
  stale.expectedAccountRevision = MyAPI::accountRevision().value() + 1;
  EXPECT_EQ(order(stale).code(), kAccountSupersededCode);
  EXPECT_TRUE(orders().orders().empty());

  // Signed out while the backend was still processing: the call ends superseded, the key stays.
  orders().processingAfterCreate(1, "2");
  CreateOrderArgs during = args();
  OrderRoutes* routes = &orders();
  // True until the backend has recorded a body, so the caller is current for the first attempt and
  // gone right after it. This needs an empty record at the start, which the assertion above
  // confirms.
  during.isCurrent = [routes] { return routes->orders().empty(); };
  const DataOrFailure<OrderResponse> after = order(during);
  EXPECT_EQ(after.code(), kAccountSupersededCode);
  // The order may exist, so its key is kept. The check isn't part of the body, so the plain
  // arguments give the same material.
  EXPECT_TRUE(hasCheckoutKey(material(args())));
}

TEST_F(CreateOrderTlsTest, LogLinesCarryNoPaymentUrlOrEmail) {
  // Set up before the calls so that their log lines are caught.
  log::ScopedLogCapture capture;
  BackendAnswer leaky = refusal(422, "other", "Contact tester@korvel.test about https://pay.example.test/c?token=abc123");
  orders().queueOrderAnswer(leaky);
  // The result doesn't matter here. The refusal puts a message with private parts through the
  // logging.
  order();
  // The successful order does the same for a real payment link.
  ASSERT_TRUE(order().isSuccess());
  bool sawStatus = false;
  for (const std::string& line : capture.formatted()) {
    EXPECT_EQ(line.find("tester@korvel.test"), std::string::npos) << line;
    EXPECT_EQ(line.find("token=abc123"), std::string::npos) << line;
    EXPECT_EQ(line.find("/pay/"), std::string::npos) << line;
    // Finding the status line shows that logging took place. Without it, the checks above would
    // also pass on an empty log.
    sawStatus = sawStatus || line.find("Order response status: 422") != std::string::npos;
  }
  EXPECT_TRUE(sawStatus);
}

}  // namespace
}  // namespace korvel::app
