// The promo calls against the local HTTPS backend over real TLS: a quote for a cart, each way
// a quote is refused (a held code with its block, a final and a passing refusal, a reply
// that is no quote, a dropped connection, a refresh after a 401, a caller that moved on),
// the suggested offers, the plans of a code and a code's store offer with its one refresh.

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/checkout/promo/calls/promo_offers.h"
#include "app/services/checkout/promo/calls/quote_promo.h"
#include "testing/backend/service_api/billing/promo_routes.h"
#include "testing/backend/service_api/order_book.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::BackendAnswer;
using korvel::testing::backend::PromoRoutes;
using korvel::testing::backend::refusal;
using korvel::testing::backend::RouteFault;
using korvel::testing::backend::success;

// Runs the calls against the backend that the base fixture starts. Translations come back in angle
// brackets, so a test can tell a translated message from a raw code: "<promo_expired>" went
// through the hook, "account_superseded" did not.
class PromoCallsTlsTest : public testing::RefreshingTlsTest {
 protected:
  void SetUp() override {
    RefreshingTlsTest::SetUp();
    // The base setup decides whether the fixture is active. When it is not, the hook stays
    // untouched, and TearDown checks the same flag.
    if (!active) return;
    MyAPI::hooks().translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  }
  void TearDown() override {
    if (active) MyAPI::hooks().translate = nullptr;
    RefreshingTlsTest::TearDown();
  }
  // The backend's own promo module: tests use it to queue answers and to read the bodies that
  // arrived.
  PromoRoutes& promo() { return server->serviceApi().module<PromoRoutes>(); }
  // Captured anew for each call, so a call made after a token refresh does not reuse the scope of
  // an earlier one.
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
  // Waits for the result, so tests read it directly. The fixed cart of two m12 plans with a
  // subscription is where the expected amounts below come from.
  DataOrFailure<PromoQuote> quote(std::string code, CurrencyTest wanted = {}) {
    return wait(quotePromo({.scope = scope(), .cartKey = "cart-7", .code = std::move(code), .isWanted = std::move(wanted),
                            .paymentMethod = "stripe_card", .pricingId = "m12", .subscribe = true, .quantity = 2}));
  }
};

TEST_F(PromoCallsTlsTest, AKnownCodeIsQuotedForTheCart) {
  const DataOrFailure<PromoQuote> quoted = quote("spring20");
  ASSERT_TRUE(quoted.isSuccess()) << quoted.message().value_or("");
  const PromoQuote& q = *quoted.data();
  EXPECT_EQ(q.cartKey(), "cart-7");
  EXPECT_EQ(q.code(), "SPRING20");
  // Two plans at 7999 make 15998. Twenty percent of that is 3199.6, which the backend rounds to
  // 3200, leaving 12798 to pay now. The next charge is the full 15998, without the discount.
  EXPECT_EQ(q.fullPrice(), 2 * 7999);
  EXPECT_EQ(q.discount(), 3200);
  EXPECT_EQ(q.total(), 2 * 7999 - 3200);
  EXPECT_EQ(q.nextCharge(), 2 * 7999);
  EXPECT_EQ(q.termMonths(), 12);
  EXPECT_FALSE(q.quoteId().empty());
  EXPECT_FALSE(q.expired());
  const json::Json sent = promo().received(PromoRoutes::kQuoteRoute).at(0);
  // The code goes out as it was typed; the upper-case form in the quote comes from the backend's
  // reply.
  EXPECT_EQ(sent["promo_code"], "spring20");
  EXPECT_EQ(sent["purchase_intent"], "paid");
  EXPECT_FALSE(sent.contains("vpn_tier"));
}

TEST_F(PromoCallsTlsTest, ACheckoutCurrencyComesWithItsOwnAmounts) {
  promo().setCheckoutCurrency("payssion_sbp_ru", "RUB", 90);
  const DataOrFailure<PromoQuote> quoted =
      wait(quotePromo({.scope = scope(), .cartKey = "k", .code = "SPRING20", .paymentMethod = "payssion_sbp_ru",
                       .pricingId = "m1"}));
  ASSERT_TRUE(quoted.isSuccess());
  EXPECT_EQ(quoted.data()->checkoutCurrency(), "RUB");
  // One m1 plan costs 999 and the discount is 200, so 799 is left; at the rate of 90 set above
  // that makes 71910 in the checkout currency.
  EXPECT_EQ(quoted.data()->checkoutTotal(), (999 - 200) * 90);
}

TEST_F(PromoCallsTlsTest, ACodeHeldByAnUnpaidOrderCarriesItsBlock) {
  promo().reserve("SPRING20", "4711", "2030-01-01T10:00:00Z", "unpaid_order");
  const DataOrFailure<PromoQuote> quoted = quote("SPRING20");
  ASSERT_FALSE(quoted.isSuccess());
  EXPECT_EQ(quoted.code(), "promo_checkout_pending");
  EXPECT_EQ(quoted.message(), "<promo_checkout_pending>");
  // The pointer form of any_cast gives null when the details hold another type, so the assertion
  // below must come before any use. The block lives inside quoted and is valid only as long as
  // that is.
  const PromoBlock* block = std::any_cast<PromoBlock>(&quoted.details());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->pendingOrderId(), "4711");
  EXPECT_TRUE(block->isUnpaidOrder());
  EXPECT_TRUE(block->reservationEnd().has_value());
  // A held code is final although its block lets the buyer open the pending order, so a caller
  // that wants to offer that order has to look at the details too.
  EXPECT_TRUE(promoRefusalIsFinal(quoted.code()));

  promo().release("SPRING20");
  EXPECT_TRUE(quote("SPRING20").isSuccess()) << "a released code is quoted again";
}

TEST_F(PromoCallsTlsTest, ACodeOfAnUnpaidOrderIsHeldUntilTheOrderIsPaid) {
  std::string invoice;
  {
    // The lock is limited to this block, so the test does not hold the backend's state while the
    // quote below is being answered.
    auto lock = korvel::testing::backend::lockState(server->serviceApi().state());
    korvel::testing::backend::OrderBook book(server->serviceApi().state(), lock);
    // The order stores the code in lower case and the quote asks in upper case, so the hold has to
    // match without regard to case.
    invoice = book.create("key-1", json::Json{{"pricing_id", "m1"}, {"promo_code", "spring20"}}, "order")
                  .order["invoice_id"]
                  .get<std::string>();
  }
  const DataOrFailure<PromoQuote> held = quote("SPRING20");
  // A hold by a real order is refused with another code than the reservation in the test above,
  // yet it carries the same kind of block.
  EXPECT_EQ(held.code(), "promo_already_used");
  const PromoBlock* block = std::any_cast<PromoBlock>(&held.details());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->pendingOrderId(), invoice);
  EXPECT_TRUE(block->canOpenOrder());
  // A text exists only for a reservation that has not ended, so this also shows that the order's
  // hold runs into the future.
  EXPECT_TRUE(block->remainingText().has_value());
  EXPECT_TRUE(quote("YEAR25").isSuccess()) << "other codes are free";
  {
    auto lock = korvel::testing::backend::lockState(server->serviceApi().state());
    korvel::testing::backend::OrderBook book(server->serviceApi().state(), lock);
    ASSERT_TRUE(book.markPaid(invoice));
  }
  EXPECT_TRUE(quote("SPRING20").isSuccess()) << "a paid order holds nothing";
}

TEST_F(PromoCallsTlsTest, RefusalsAndBrokenRepliesReadAsTheirTexts) {
  struct Case {
    const char* name;
    BackendAnswer answer;
    std::string message;
    std::string code;
  };
  // The message is built from the refusal code; the backend's own words, such as "gone", are not
  // shown. An unknown code keeps its value but reads as unavailable. A success whose body cannot
  // be read as a quote becomes a failure with promo_unavailable, so the caller does not have to
  // catch the reader's exception.
  const Case cases[] = {
      {"final refusal", refusal(409, "promo_expired", "gone"), "<promo_expired>", "promo_expired"},
      {"passing refusal", refusal(409, "promo_price_changed", "again"), "<promo_price_changed>", "promo_price_changed"},
      {"an unknown refusal code", refusal(422, "promo_from_the_future", "?"), "<promo_unavailable>", "promo_from_the_future"},
      {"a server error without a body", BackendAnswer{500, json::Json()}, "<promo_unavailable>", "promo_unavailable"},
      {"a success without an object", success(json::Json::array()), "<promo_unavailable>", "promo_unavailable"},
      {"a quote without its amounts", success(json::Json{{"original_minor", 1}}), "<promo_unavailable>", "promo_unavailable"},
      {"an expiry that is no date",
       success(json::Json{{"original_minor", 1}, {"discount_minor", 0}, {"total_minor", 1}, {"expires_at", "soon"}}),
       "<promo_unavailable>", "promo_unavailable"},
  };
  for (const Case& c : cases) {
    // One answer is queued for each quote, so the rows do not affect one another and the unknown
    // code after the loop gets the backend's normal reply.
    promo().queueAnswer(PromoRoutes::kQuoteRoute, c.answer);
    const DataOrFailure<PromoQuote> quoted = quote("SPRING20");
    EXPECT_FALSE(quoted.isSuccess()) << c.name;
    EXPECT_EQ(quoted.message(), c.message) << c.name;
    EXPECT_EQ(quoted.code(), c.code) << c.name;
    // Details are filled only for a refusal that yields a block; none of these codes does.
    EXPECT_FALSE(quoted.details().has_value()) << c.name;
  }
  EXPECT_EQ(quote("NOSUCHCODE").code(), "promo_not_found");
}

TEST_F(PromoCallsTlsTest, ADroppedConnectionIsUnavailable) {
  // The fault covers up to four requests, so a repeated attempt would meet a dropped connection as
  // well.
  server->setFault("POST", "/orders/quote", RouteFault{.dropConnection = true, .times = 4});
  const DataOrFailure<PromoQuote> quoted = quote("SPRING20");
  EXPECT_EQ(quoted.code(), "promo_unavailable");
  EXPECT_EQ(quoted.message(), "<promo_unavailable>");
}

TEST_F(PromoCallsTlsTest, A401IsRefreshedOnceAndAFailedRefreshReadsAsTheFirstRefusal) {
  // The fault is used up by the first request. The call refreshes the token and repeats the quote,
  // which then succeeds, so exactly one refresh is counted.
  server->setFault("POST", "/orders/quote", RouteFault{.status = 401, .times = 1});
  EXPECT_TRUE(quote("SPRING20").isSuccess());
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u);

  // Here the refresh itself fails with 503. The result keeps the code of the first 401, so the
  // user reads why the promo was refused and not that a refresh failed.
  server->setFault("POST", "/orders/quote", RouteFault{.status = 401, .refusalCode = "promo_personal_only", .times = 1});
  server->setFault("POST", "/refresh-token", RouteFault{.status = 503, .times = 4});
  const DataOrFailure<PromoQuote> quoted = quote("SPRING20");
  EXPECT_EQ(quoted.code(), "promo_personal_only");
  EXPECT_EQ(quoted.message(), "<promo_personal_only>");
}

TEST_F(PromoCallsTlsTest, ACallerThatMovedOnIsSuperseded) {
  // The condition is already false at the start, so the call ends before it sends anything. Its
  // message is the bare code, as this outcome does not go through the translation.
  const DataOrFailure<PromoQuote> quoted = quote("SPRING20", [] { return false; });
  EXPECT_EQ(quoted.code(), "account_superseded");
  EXPECT_EQ(quoted.message(), "account_superseded");
  EXPECT_TRUE(promo().received(PromoRoutes::kQuoteRoute).empty()) << "nothing is sent";
}

// The result is a plain list with no place for an error, so a caller cannot tell a failed request
// from having no offers.
TEST_F(PromoCallsTlsTest, OffersAreTheBackendsListAndEveryErrorIsNone) {
  const std::vector<json::Json> offers =
      wait(promoOffers({.scope = scope(), .paymentMethod = std::nullopt, .pricingId = "m1", .quantity = 1}));
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0]["code"], "SPRING20");
  EXPECT_EQ(promo().received(PromoRoutes::kOffersRoute).at(0).dump(),
            R"({"pricing_id":"m1","payment_method":null,"subscribe":false,"quantity":1})");

  // One entry that is no object spoils the whole list: the valid A1 is dropped with it.
  promo().setOffers(json::Json::array({json::Json{{"code", "A1"}}, json::Json("not an offer")}));
  EXPECT_TRUE(wait(promoOffers({.scope = scope(), .pricingId = "m1"})).empty()) << "a list with a non-object";
  promo().queueAnswer(PromoRoutes::kOffersRoute, refusal(500, "broken", "broken"));
  EXPECT_TRUE(wait(promoOffers({.scope = scope(), .pricingId = "m1"})).empty());
  // Earlier calls in this test were recorded too, so the count is compared before and after the
  // unwanted call.
  const std::size_t sent = promo().received(PromoRoutes::kOffersRoute).size();
  EXPECT_TRUE(wait(promoOffers({.scope = scope(), .isWanted = [] { return false; }, .pricingId = "m1"})).empty());
  EXPECT_EQ(promo().received(PromoRoutes::kOffersRoute).size(), sent) << "nothing is sent for an unwanted call";
}

TEST_F(PromoCallsTlsTest, PlansOfACode) {
  const DataOrFailure<std::vector<json::Json>> plans =
      wait(promoPlans({.code = "SPRING20", .platform = "google", .pricingId = "12"}));
  ASSERT_TRUE(plans.isSuccess()) << plans.message().value_or("");
  ASSERT_EQ(plans.data()->size(), 1u);
  // The pricing id "12" is sent as the number 12, and the method that was not given goes out as an
  // empty text, not as null.
  EXPECT_EQ(promo().received(PromoRoutes::kPlansRoute).at(0).dump(),
            R"({"code":"SPRING20","pricing_id":12,"platform":"google","method":""})");

  const DataOrFailure<std::vector<json::Json>> unknown =
      wait(promoPlans({.code = "NOPE", .platform = "google", .pricingId = "12"}));
  EXPECT_EQ(unknown.message(), "<promo_not_found>");
  // Unlike a quote, a failed plans call carries just the message, so callers cannot branch on a
  // refusal code here.
  EXPECT_EQ(unknown.code(), std::nullopt);

  const std::size_t sent = promo().received(PromoRoutes::kPlansRoute).size();
  // "m12" cannot be turned into a number, so the call fails before any request, with the same
  // message as a broken reply.
  EXPECT_EQ(wait(promoPlans({.code = "SPRING20", .platform = "google", .pricingId = "m12"})).message(),
            "<promo_unavailable>");
  EXPECT_EQ(promo().received(PromoRoutes::kPlansRoute).size(), sent) << "a pricing id that is no number is not sent";
  // A success that holds an object where a list is expected counts as a failure, not as an empty
  // list of plans.
  promo().queueAnswer(PromoRoutes::kPlansRoute, success(json::Json::object()));
  EXPECT_EQ(wait(promoPlans({.code = "SPRING20", .platform = "google", .pricingId = "12"})).message(),
            "<promo_unavailable>");
}

TEST_F(PromoCallsTlsTest, StoreOfferRefreshesOnceThenFailsWithTheRefusal) {
  const DataOrFailure<json::Json> offer = wait(storePromo({.code = "SPRING20", .environment = "production",
                                                           .platform = "google", .pricingId = "12", .productId = "p.12m"}));
  ASSERT_TRUE(offer.isSuccess()) << offer.message().value_or("");
  EXPECT_EQ((*offer.data())["percent"], 20);
  EXPECT_EQ(promo().received(PromoRoutes::kStoreOfferRoute).at(0).dump(),
            R"({"code":"SPRING20","product_id":"p.12m","pricing_id":12,"platform":"google","environment":"production"})");

  // Two refusals are queued, one for the first request and one for the repeat after the refresh.
  // The second 401 ends the call with its refusal and does not start another refresh.
  promo().queueAnswer(PromoRoutes::kStoreOfferRoute, refusal(401, "promo_personal_only", "no"));
  promo().queueAnswer(PromoRoutes::kStoreOfferRoute, refusal(401, "promo_personal_only", "no"));
  // Refreshes are compared with this starting count, because the counter runs on through the whole
  // test.
  const std::size_t refreshes = server->requestCount("POST", "/refresh-token");
  const DataOrFailure<json::Json> refused = wait(storePromo({.code = "SPRING20", .environment = "production",
                                                             .platform = "google", .pricingId = "12", .productId = "p",
                                                             .promoMode = "renewal"}));
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), refreshes + 1);
  EXPECT_EQ(refused.message(), "<promo_personal_only>");
  EXPECT_EQ(refused.code(), "promo_personal_only");
  // The key is sent because the mode was set; the first request above, without a mode, has no such
  // key.
  EXPECT_EQ(promo().received(PromoRoutes::kStoreOfferRoute).back()["promo_mode"], "renewal");

  // A 401 then an offer: the repeat's answer is the call's.
  promo().queueAnswer(PromoRoutes::kStoreOfferRoute, refusal(401, "promo_personal_only", "no"));
  const DataOrFailure<json::Json> repeated = wait(storePromo({.code = "SPRING20", .environment = "production",
                                                              .platform = "google", .pricingId = "12", .productId = "p"}));
  ASSERT_TRUE(repeated.isSuccess()) << repeated.message().value_or("");
  EXPECT_EQ((*repeated.data())["percent"], 20);
  // This second refresh belongs to a new call: the limit of one applies to each call, not to the
  // whole session.
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), refreshes + 2);

  // The offer has to be an object, so a list in a successful reply is a failure.
  promo().queueAnswer(PromoRoutes::kStoreOfferRoute, success(json::Json::array()));
  EXPECT_EQ(wait(storePromo({.code = "SPRING20", .environment = "production", .platform = "google", .pricingId = "12",
                             .productId = "p"}))
                .message(),
            "<promo_unavailable>");
}

}  // namespace
}  // namespace korvel::app
