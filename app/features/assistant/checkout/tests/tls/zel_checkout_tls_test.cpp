// Paying an assistant order through the checkout window against the local backend: the fake
// browser opens the backend's payment page, which settles the order and gives the account a
// service; the assistant then returns to the first screen and offers the invitation. A link
// that is not a payment page, a gateway that never answers, and a conversation reset while the
// window is open each end as they should; one payment runs at a time.

#include "app/features/assistant/checkout/zel_checkout.h"

#include <gtest/gtest.h>

#include <string>

#include "app/features/assistant/navigation/tests/tls/zel_navigation_world.h"
#include "app/features/referral_prompts/after_payment/invite_after_payment.h"
#include "app/services/account/invite_offer_banner.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/pending/pay_pending_order.h"
#include "app/widgets/share/invite_sheet/invite_friend_sheet.h"
#include "testing/backend/service_api/billing/referral_routes.h"
#include "testing/backend/service_api/order_book.h"

namespace korvel::app {
namespace {

using namespace zel_navigation_testing;
using korvel::testing::backend::OrderBook;
using korvel::testing::backend::ReferralRoutes;

class ZelCheckoutTlsTest : public ZelNavigationTlsTest {
 protected:
  void SetUp() override {
    ZelNavigationTlsTest::SetUp();
    if (!active) return;
    InviteAfterPayment::instance()._forgetRun();
    InviteOfferBanner::serverEnabled().setValue(true);
    api().module<ReferralRoutes>().updateSummary({{"link", "https://korvelvpn.test/r/KRVL2346"}, {"rate_bps", 1500}});
  }
  void TearDown() override {
    if (active) InviteAfterPayment::instance()._forgetRun();
    ZelNavigationTlsTest::TearDown();
  }

  // The payment link of a new unpaid order, as the backend gives it for paying.
  std::string paymentLink() {
    std::string invoice;
    {
      auto& state = api().state();
      auto lock = korvel::testing::backend::lockState(state);
      OrderBook book(state, lock);
      invoice = book.create("", json::Json{{"pricing_id", "m1"}, {"payment_method", "stripe_card"}, {"group_id", "no"}},
                            "order")
                    .order["invoice_id"]
                    .get<std::string>();
    }
    toolkit::async::Future<DataOrFailure<std::string>> link =
        payPendingOrder({.orderId = invoice,
                         .paymentMethod = "stripe_card",
                         .accountScope = captureAccountRequestScope(MyApiAccountClient::instance())})
            .future();
    EXPECT_TRUE(frame->settle([&] { return link.isReady(); }));
    EXPECT_TRUE(link.value().isSuccess()) << link.value().message().value_or("");
    return link.value().data().value_or("");
  }
  bool paid(const std::string& url) {
    auto& state = api().state();
    auto lock = korvel::testing::backend::lockState(state);
    OrderBook book(state, lock);
    const std::string invoice = url.substr(url.rfind('/') + 1);
    const json::Json* order = book.find(invoice);
    return order != nullptr && order->value("status", "") == "paid";
  }
  void pay(const std::string& url, ZelCheckoutHooks hooks = {}) {
    toolkit::async::Future<void> flow = startZelCheckout(url, *controller, std::move(hooks)).future();
    ASSERT_TRUE(frame->settle([&] { return flow.isReady(); }));
  }
  bool inviteShown() { return ui::find::byKey(ui::ValueKey<std::string>::make(InviteFriendSheet::kKey)).exists(); }
};

TEST_F(ZelCheckoutTlsTest, APaidOrderReturnsToTheFirstScreenAndOffersTheInvitation) {
  const std::string url = paymentLink();
  ASSERT_FALSE(url.empty());
  frame->pushScreen("transactions");
  int revealed = 0;
  toolkit::async::Future<void> flow =
      startZelCheckout(url, *controller, {.revealNavigation = [&] { ++revealed; }}).future();
  EXPECT_TRUE(zelPaying()) << "the pay buttons disable while the window is open";
  // A second press while the window is open does nothing.
  toolkit::async::Future<void> second = startZelCheckout(url, *controller, {}).future();
  ASSERT_TRUE(frame->settle([&] { return flow.isReady() && second.isReady(); }));
  EXPECT_FALSE(zelPaying());
  ASSERT_EQ(browser.opened.size(), 1u);
  EXPECT_EQ(browser.opened[0], url);
  EXPECT_TRUE(paid(url));
  EXPECT_EQ(frame->topRoute(), "/");
  EXPECT_EQ(revealed, 1);
  EXPECT_FALSE(controller->errorKey().has_value());
  EXPECT_TRUE(frame->settle([&] { return inviteShown(); })) << "the invitation follows the payment";
}

TEST_F(ZelCheckoutTlsTest, ALinkThatIsNoPaymentPageRaisesTheErrorAndOpensNothing) {
  frame->pushScreen("transactions");
  pay("http://pay.example.test/checkout/1");
  EXPECT_TRUE(browser.opened.empty());
  EXPECT_EQ(controller->errorKey(), "unexpected_error");
  EXPECT_EQ(frame->topRoute(), "transactions");
  EXPECT_FALSE(zelPaying());
}

TEST_F(ZelCheckoutTlsTest, AGatewayThatNeverAnswersRaisesTheErrorWithoutAnInvitation) {
  const std::string url = paymentLink();
  frame->pushScreen("transactions");
  browser.outcome = "hang";
  pay(url);
  EXPECT_FALSE(paid(url));
  EXPECT_EQ(controller->errorKey(), "unexpected_error");
  frame->settle([] { return false; }, std::chrono::milliseconds(800));
  EXPECT_FALSE(inviteShown());
  EXPECT_EQ(frame->topRoute(), "transactions");
}

TEST_F(ZelCheckoutTlsTest, AResetWhileTheWindowIsOpenChangesNothing) {
  const std::string url = paymentLink();
  frame->pushScreen("transactions");
  toolkit::async::Future<void> flow = startZelCheckout(url, *controller, {}).future();
  controller->reset();
  ASSERT_TRUE(frame->settle([&] { return flow.isReady(); }));
  EXPECT_FALSE(zelPaying()) << "the next payment may start";
  EXPECT_EQ(frame->topRoute(), "transactions");
  frame->settle([] { return false; }, std::chrono::milliseconds(800));
  EXPECT_FALSE(inviteShown());
}

}  // namespace
}  // namespace korvel::app
