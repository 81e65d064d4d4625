// Unpaid orders against the local HTTPS backend over real TLS: the list with what it reads,
// paying an order again through the backend's payment page in the (fake) browser until the
// order leaves the list, dismissing one, and how each refusal and a stale caller read.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/fake_browser.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/pending/dismiss_pending_order.h"
#include "app/services/checkout/pending/pay_pending_order.h"
#include "app/services/checkout/pending_orders_call.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/access_token_of.h"
#include "testing/backend/route_fault.h"
#include "testing/backend/service_api/billing/payment_page.h"
#include "testing/backend/service_api/order_book.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::OrderBook;
using korvel::testing::backend::OrderRoutes;
using korvel::testing::backend::PaymentPage;
using korvel::testing::backend::refusal;
using korvel::testing::backend::RouteFault;

// Starts each test with an empty list of unpaid orders and sends outbound links to the fake
// browser instead of a real one.
class PendingOrdersTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base class may leave the fixture inactive; the server is then not touched, and TearDown
    // mirrors this check.
    if (!active) return;
    orders().setPendingOrders(json::Json::array());
    KorvelOutboundLinks::setContext({.launcher = &browser});
  }
  void TearDown() override {
    // The context holds a pointer to the browser member, so it is cleared before the fixture is
    // destroyed.
    if (active) KorvelOutboundLinks::setContext({});
    SignedInTlsTest::TearDown();
  }

  OrderRoutes& orders() { return server->serviceApi().module<OrderRoutes>(); }
  // Captures the account as it is at the moment of the call, so a scope taken before a token
  // change differs from one taken after it.
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

  // An unpaid order in the backend's book, as the order call leaves one.
  std::string unpaidOrder(const std::string& group = "de") {
    auto& state = server->serviceApi().state();
    // The book works on the backend's shared state under this lock, which is released on return,
    // before the test sends its next request.
    auto lock = korvel::testing::backend::lockState(state);
    OrderBook book(state, lock);
    return book.create("", json::Json{{"pricing_id", "m12"}, {"payment_method", "stripe_card"}, {"group_id", group}}, "order")
        .order["invoice_id"]
        .get<std::string>();
  }
  // A failed call is reported here and then reads as an empty list, so a test expecting no orders
  // cannot pass because the list call failed.
  std::vector<PendingOrder> pending() {
    DataOrFailure<std::vector<PendingOrder>> list = wait(getPendingOrders());
    EXPECT_TRUE(list.isSuccess()) << list.message().value_or("");
    return list.data().value_or(std::vector<PendingOrder>());
  }
  // Pays with "paypal" although unpaidOrder() creates the order with "stripe_card": the method is
  // chosen anew for each payment. Without a caller test, the scope alone decides whether the
  // caller is current.
  DataOrFailure<std::string> pay(const std::string& id, CurrencyTest isCurrent = {}) {
    return wait(payPendingOrder({.orderId = id, .paymentMethod = "paypal", .accountScope = scope(), .isCurrent = std::move(isCurrent)}));
  }

  testing::FakeBrowser browser;
};

TEST_F(PendingOrdersTlsTest, AnOrderPaidAgainOnThePaymentPageLeavesTheList) {
  const std::string invoice = unpaidOrder();
  std::vector<PendingOrder> list = pending();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].invoiceId, invoice);
  EXPECT_EQ(list[0].pricingId, "m12");
  EXPECT_EQ(list[0].amount, "9.99");
  EXPECT_EQ(list[0].currency, "USD");
  EXPECT_EQ(list[0].vpnTier, "personal");
  EXPECT_TRUE(list[0].dateBilled);
  EXPECT_FALSE(list[0].lastFailure);

  const DataOrFailure<std::string> url = pay(invoice);
  ASSERT_TRUE(url.isSuccess()) << url.message().value_or("");
  EXPECT_TRUE(url.data()->starts_with("https://")) << *url.data();
  EXPECT_TRUE(url.data()->ends_with("/pay/" + invoice)) << "the backend's own payment page: " << *url.data();

  // Opening and waiting share one lambda so that the outcome can be const; pump() has to finish
  // before the future's value is read.
  const CheckoutOutcome outcome = [&] {
    toolkit::async::Future<CheckoutOutcome> opening = CheckoutWindow::openPayment(*url.data(), "purchase");
    EXPECT_TRUE(pump(opening));
    return opening.value();
  }();
  EXPECT_EQ(outcome, CheckoutOutcome::external) << "the browser learns the result, the window does not";
  EXPECT_EQ(browser.opened, std::vector<std::string>{*url.data()});
  // One load shows that the page was really fetched, and that load is what settles the order
  // checked next.
  EXPECT_EQ(server->serviceApi().module<PaymentPage>().loads(), 1);
  EXPECT_TRUE(pending().empty()) << "the payment page settled the order";
}

TEST_F(PendingOrdersTlsTest, AFailedPaymentStaysPendingWithItsFailure) {
  const std::string invoice = unpaidOrder();
  // Set before the page is opened, since the page applies its outcome when it is loaded. Asking
  // for the URL still succeeds; the decline shows up only in the list.
  server->serviceApi().module<PaymentPage>().setOutcome("failed");
  const DataOrFailure<std::string> url = pay(invoice);
  ASSERT_TRUE(url.isSuccess());
  toolkit::async::Future<CheckoutOutcome> opening = CheckoutWindow::openPayment(*url.data(), "purchase");
  ASSERT_TRUE(pump(opening));
  const std::vector<PendingOrder> list = pending();
  ASSERT_EQ(list.size(), 1u);
  ASSERT_TRUE(list[0].lastFailure);
  EXPECT_EQ(list[0].lastFailure->reason, "gateway_declined");
}

TEST_F(PendingOrdersTlsTest, PaymentRefusalsReadAsTheirTexts) {
  const std::string invoice = unpaidOrder();
  struct Case {
    const char* name;
    BackendAnswer answer;
    std::string message;
    std::optional<std::string> code;
  };
  // For the 500 neither the code "internal" nor the text "boom" reaches the caller, while the
  // shared refusal keeps its code and gets a translated text. The last two rows are success
  // replies that fail for want of a URL: an empty one with a message, then none at all.
  const Case cases[] = {
      {"gone", refusal(404, "order_not_found", "No such order"), MyAPI::tr("pay_order_gone"), std::nullopt},
      {"shared", refusal(409, "shared_offer_expired", "expired"), MyAPI::tr("shared_error_offer_expired"), "shared_offer_expired"},
      {"server", refusal(500, "internal", "boom"), MyAPI::tr("unexpected_error"), std::nullopt},
      {"no url", BackendAnswer{.status = 200, .body = {{"status", "success"}, {"message", "Try later"}, {"data", {{"payment_url", ""}}}}},
       "Try later", std::nullopt},
      {"no url, no message", BackendAnswer{.status = 200, .body = {{"status", "success"}, {"data", json::Json::object()}}},
       MyAPI::tr("unexpected_error"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each queued answer serves the next payment request, so the same unpaid order can be used for
    // every row.
    orders().queuePayAnswer(c.answer);
    const DataOrFailure<std::string> result = pay(invoice);
    EXPECT_FALSE(result.isSuccess());
    EXPECT_EQ(result.message(), c.message);
    EXPECT_EQ(result.code(), c.code);
  }
  // No answer is queued any more, so this 404 comes from the backend's own lookup.
  EXPECT_EQ(pay("999999").message(), MyAPI::tr("pay_order_gone")) << "an order the backend does not know";

  // With no HTTP answer there is no status or body to read, so the general text is used and the
  // cause is kept with the failure.
  server->setFault("POST", "/orders/" + invoice + "/pay", RouteFault{.dropConnection = true});
  const DataOrFailure<std::string> dropped = pay(invoice);
  server->clearFaults();
  EXPECT_EQ(dropped.message(), MyAPI::tr("unexpected_error")) << "a connection dropped without an answer";
  EXPECT_TRUE(dropped.cause());
}

TEST_F(PendingOrdersTlsTest, AStaleCallerIsToldTheAccountChanged) {
  const std::string invoice = unpaidOrder();
  // The test is false from the start, so the call returns before it sends anything.
  const DataOrFailure<std::string> refused = pay(invoice, [] { return false; });
  EXPECT_EQ(refused.message(), MyAPI::tr("promo_account_changed"));
  EXPECT_EQ(refused.code(), "account_superseded");

  // Captured before the tokens of another account are adopted. With no revision and no caller test
  // passed, only the scope itself can refuse the call.
  const AccountRequestScope before = scope();
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  const DataOrFailure<std::string> switched =
      wait(payPendingOrder({.orderId = invoice, .paymentMethod = "paypal", .accountScope = before}));
  EXPECT_EQ(switched.code(), "account_superseded");

  // Here the scope is fresh and current; the revision lower by one is the sole mismatch.
  const DataOrFailure<std::string> otherRevision = wait(payPendingOrder(
      {.orderId = invoice, .paymentMethod = "paypal", .accountScope = scope(), .accountRevision = scope().expectedAccountRevision() - 1}));
  EXPECT_EQ(otherRevision.code(), "account_superseded") << "the caller started under another revision";
}

TEST_F(PendingOrdersTlsTest, DismissingTakesTheOrderOffTheListAndOddIdsSendNothing) {
  const std::string first = unpaidOrder("de");
  const std::string second = unpaidOrder("fr");
  wait(dismissPendingOrder({.orderId = first, .accountScope = scope()}));
  std::vector<PendingOrder> list = pending();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].invoiceId, second);

  // This id is all digits, so it really is sent and the backend refuses it. The ids in the loop
  // below fail the digit check and never leave the app.
  wait(dismissPendingOrder({.orderId = "999999", .accountScope = scope()}));  // refused quietly
  for (const char* odd : {"abc-12", "", "12/../dismiss", " 12", "-1"}) {
    wait(dismissPendingOrder({.orderId = odd, .accountScope = scope()}));
  }
  // The second order survives both kinds of ineffective dismissal.
  EXPECT_EQ(pending().size(), 1u);
}

TEST_F(PendingOrdersTlsTest, AListForAStaleRevisionIsSuperseded) {
  unpaidOrder();
  // A revision five ahead of the client's cannot match. Unlike a payment, the list call puts the
  // bare code in the message too, not a translated text.
  const DataOrFailure<std::vector<PendingOrder>> stale =
      wait(getPendingOrders({.expectedAccountRevision = MyApiAccountClient::instance().accountRevision() + 5}));
  EXPECT_EQ(stale.message(), "account_superseded");
  EXPECT_EQ(stale.code(), "account_superseded");
  // The same call without an expected revision still finds the order, so the refusal was due to
  // the revision alone.
  EXPECT_EQ(pending().size(), 1u);
}

}  // namespace
}  // namespace korvel::app
