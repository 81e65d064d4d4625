// The renewal, subscribe and shared store quote calls against the local HTTPS backend over
// real TLS: what each sends, how success is told from a reply that cannot be paid, and how
// each refusal reads.

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "app/services/checkout/orders/renew_order.h"
#include "lib/crypto/uuid.h"
#include "testing/backend/service_api/billing/renewal_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using backend::BackendAnswer;
using backend::refusal;
using backend::success;
using Family = backend::RenewalRoutes::Family;

// The arguments come from small builders with working defaults, so a test changes just the fields
// it is about. The backend keeps what it received for each Family in order of arrival, which lets
// a test check the request sent as well as the result read from the reply.
class RenewOrderTlsTest : public testing::SignedInTlsTest {
 protected:
  backend::RenewalRoutes& routes() { return server->serviceApi().module<backend::RenewalRoutes>(); }
  // Captured at each call, so every set of arguments holds a scope taken when it was built.
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
  // The pricing id set here does not reach the body by itself: with no expected total and no
  // referral amounts, only the service and the method are sent.
  RenewServiceCheckoutArgs renewal() {
    return {.serviceId = "1001", .paymentMethod = "paypal", .accountScope = scope(), .pricingId = "m3"};
  }
  // Takes its arguments by value, so a test can change a field of a named set and send it again.
  // The wait turns the asynchronous call into a finished result.
  DataOrFailure<OrderResponse> renew(RenewServiceCheckoutArgs a) { return wait(renewServiceCheckout(std::move(a))); }
  // Quantity and other locations keep their defaults here, and a quote with those defaults leaves
  // both out of the query.
  SharedStoreQuoteArgs quote() {
    return {.accountScope = scope(), .pricingId = "m1", .productId = "p.shared.1m", .provider = "google_play", .territory = "US"};
  }
};

TEST_F(RenewOrderTlsTest, RenewalOfTheSameTermSendsOnlyServiceAndMethodAndGivesAPaymentPage) {
  const DataOrFailure<OrderResponse> renewed = renew(renewal());
  ASSERT_TRUE(renewed.isSuccess()) << renewed.message().value_or("");
  EXPECT_FALSE(renewed.data()->paid);
  ASSERT_TRUE(renewed.data()->paymentUrl);
  // Searching backwards from position 0 can only match at the very start, so this checks the
  // prefix and not just that the text occurs somewhere.
  EXPECT_EQ(renewed.data()->paymentUrl->rfind("https://", 0), 0u);
  const json::Json sent = routes().received(Family::renew);
  // Stops the test before the index below could reach into an empty list, and shows that one call
  // made one request.
  ASSERT_EQ(sent.size(), 1u);
  // The whole body is compared, so an extra member such as the pricing id would fail here.
  EXPECT_EQ(sent[0]["body"], (json::Json{{"service_id", "1001"}, {"payment_method", "paypal"}}));

  // The numbers fit together: of a total of 9.99 the referral balance pays 2, which leaves 7.99 to
  // pay at checkout. With these fields set, the same pricing id "m3" is now part of the body.
  RenewServiceCheckoutArgs referral = renewal();
  referral.referralAmount = 2;
  referral.referralTotal = 7.99;
  referral.expectedTotal = 9.99;
  ASSERT_TRUE(renew(referral).isSuccess());
  // The dumped text is compared, so the way a number is written counts as well as its value. Index
  // 1 is the second renewal this test has sent.
  EXPECT_EQ(routes().received(Family::renew)[1]["body"].dump(),
            (json::Json{{"service_id", "1001"}, {"payment_method", "paypal"}, {"pricing_id", "m3"}, {"expected_total", 9.99},
                        {"use_referral_balance", true}, {"expected_referral_amount", 2.0}, {"expected_checkout_total", 7.99}})
                .dump());

  // The referral amounts go out in whole cents, as their exact decimals.
  referral.referralAmount = 1.10 * 3;
  // In binary floating point 1.10 * 3 comes to 3.3000000000000003, so an amount passed on
  // unrounded would not be written as the 3.3 expected below.
  referral.referralTotal = 1.10 * 3;
  ASSERT_TRUE(renew(referral).isSuccess());
  const json::Json cents = routes().received(Family::renew)[2]["body"];
  EXPECT_EQ(cents["expected_referral_amount"].dump(), "3.3");
  EXPECT_EQ(cents["expected_checkout_total"].dump(), "3.3");
}

TEST_F(RenewOrderTlsTest, RenewalRepliesAndRefusalsReadAsTheirFailures) {
  BackendAnswer gateway = refusal(503, "gateway_unavailable", "down");
  BackendAnswer priceChanged = refusal(409, "", "The PRICE HAS CHANGED, sorry");
  // Without these two members the reply has no error code to go by, so its wording alone, in mixed
  // capitals, has to mark it as a changed renewal.
  priceChanged.body.erase("error_code");
  priceChanged.body.erase("error");
  struct Case {
    const char* name;
    BackendAnswer answer;
    std::string message;
    // Compared as an optional, so an empty value demands that the result has no code at all.
    std::optional<std::string> code;
    // Set only for a row whose payment outcome is unknown; the loop then also looks into the
    // result's details.
    std::optional<std::string> reason;
  };
  // The first two rows are success replies that still fail, because an unpaid order needs an https
  // payment address with a host. The two 502 rows belong together: without an error code nobody
  // can tell whether the payment went through, so the result reads as still processing, while with
  // a code it is an ordinary payment failure.
  const Case cases[] = {
      {"http payment page", success(json::Json{{"paid", false}, {"payment_url", "http://pay.test/x"}}),
       MyAPI::tr("renewal_load_error"), std::nullopt, std::nullopt},
      {"payment page without host", success(json::Json{{"paid", false}, {"payment_url", "https:///x"}}),
       MyAPI::tr("renewal_load_error"), std::nullopt, std::nullopt},
      {"price changed", priceChanged, MyAPI::tr("renewal_options_refreshed"), "renewal_changed", std::nullopt},
      {"changed by code", refusal(409, "renewal_term_unavailable", "x"), MyAPI::tr("renewal_options_refreshed"),
       "renewal_changed", std::nullopt},
      {"gateway", gateway, MyAPI::tr("checkout_gateway_unavailable_body"), "gateway_unavailable", std::nullopt},
      {"bare 502", BackendAnswer{502, json::Json{{"status", "error"}}}, MyAPI::tr("renewal_payment_unknown"),
       "checkout_processing", "server_error"},
      {"502 with a code", refusal(502, "upstream", "x"), MyAPI::tr("renewal_payment_error"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Queued before the call it is meant for, since the renewal on the next line is the request
    // that has to meet this answer.
    routes().queueAnswer(Family::renew, c.answer);
    const DataOrFailure<OrderResponse> result = renew(renewal());
    EXPECT_EQ(result.message(), c.message) << c.name;
    EXPECT_EQ(result.code(), c.code) << c.name;
    if (c.reason) {
      // The pointer form of any_cast gives null for details of another type, or for none, instead
      // of throwing, so the check below can name the row that failed.
      const auto* unknown = std::any_cast<CheckoutOutcomeUnknown>(&result.details());
      ASSERT_NE(unknown, nullptr) << c.name;
      EXPECT_EQ(unknown->reason, *c.reason);
      EXPECT_EQ(unknown->paymentMethod, "paypal");
    }
  }
  routes().queueAnswer(Family::renew, success(json::Json{{"paid", true}}));
  EXPECT_TRUE(renew(renewal()).isSuccess()) << "a paid renewal needs no payment page";
  routes().queueAnswer(Family::renew, BackendAnswer{201, json::Json{{"status", "success"}, {"data", {{"paid", true}}}}});
  EXPECT_TRUE(renew(renewal()).isSuccess()) << "a success reply counts by its body under any 2xx status";

  // The connection breaks without any reply, so the payment may or may not have been made. The
  // code is the same as for the bare 502, but the reason is "timeout" instead of "server_error".
  server->setFault("POST", "/orders/renew", {.dropConnection = true});
  const DataOrFailure<OrderResponse> lost = renew(renewal());
  // Cleared before the checks, because a failing ASSERT leaves the test at once and would skip a
  // later call.
  server->clearFaults();
  EXPECT_EQ(lost.code(), "checkout_processing");
  const auto* unknown = std::any_cast<CheckoutOutcomeUnknown>(&lost.details());
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->reason, "timeout");
}

TEST_F(RenewOrderTlsTest, CallerThatMovedOnGetsAccountSuperseded) {
  RenewServiceCheckoutArgs gone = renewal();
  // The caller is out of date from the start, so the renewal has to stop before it sends anything;
  // the empty list at the end proves that.
  gone.isCurrent = [] { return false; };
  const DataOrFailure<OrderResponse> result = renew(gone);
  // The message is the bare code here, whereas a superseded store quote carries a translated text.
  EXPECT_EQ(result.message(), "account_superseded");
  EXPECT_EQ(result.code(), "account_superseded");
  EXPECT_TRUE(routes().received(Family::renew).empty());
}

TEST_F(RenewOrderTlsTest, WebAndStoreSubscribe) {
  const DataOrFailure<OrderResponse> web = wait(subscribeServiceCheckout(
      {.serviceId = "1001", .paymentMethod = "stripe_card", .accountScope = scope(), .pricingId = "m1"}));
  ASSERT_TRUE(web.isSuccess()) << web.message().value_or("");
  // Unlike a renewal, the body has no service id, and an expected total that was not given goes
  // out as an explicit null instead of being left out.
  EXPECT_EQ(routes().received(Family::subscribe)[0]["body"].dump(),
            (json::Json{{"payment_method", "stripe_card"}, {"pricing_id", "m1"}, {"expected_total", nullptr}}).dump());

  // The backend's more specific code is folded into "renewal_changed", the same code a renewal
  // gives for its own conflicts.
  routes().queueAnswer(Family::subscribe, refusal(409, "renewal_price_changed", "x"));
  EXPECT_EQ(wait(subscribeServiceCheckout({.serviceId = "1001", .paymentMethod = "paypal", .accountScope = scope()})).code(),
            "renewal_changed");

  const DataOrFailure<std::string> token = wait(subscribeServiceStore(
      {.serviceId = "1001", .storeProductId = "p.sub.1m", .accountScope = scope(), .territory = "USA"}));
  ASSERT_TRUE(token.isSuccess()) << token.message().value_or("");
  EXPECT_TRUE(crypto::isUuidText(*token.data()));

  // A success reply is not enough for a store subscription: the token has to be a UUID, and any
  // other text turns the reply into a failure.
  routes().queueAnswer(Family::subscribe, success(json::Json{{"store_account_token", "not-a-uuid"}}));
  EXPECT_EQ(wait(subscribeServiceStore({.serviceId = "1001", .storeProductId = "p", .accountScope = scope()})).message(),
            MyAPI::tr("renewal_autorenew_error"));
  // This 409 keeps its own code and has its own text, unlike the changed price above.
  routes().queueAnswer(Family::subscribe, refusal(409, "store_subscription_active", "x"));
  const DataOrFailure<std::string> active =
      wait(subscribeServiceStore({.serviceId = "1001", .storeProductId = "p", .accountScope = scope()}));
  EXPECT_EQ(active.message(), MyAPI::tr("renewal_autorenew_store_active")) << active.code().value_or("(no code)");
  EXPECT_EQ(active.code(), "store_subscription_active");
}

TEST_F(RenewOrderTlsTest, SharedStoreQuoteSendsPromoByPostAndTheRestAsQuery) {
  SharedStoreQuoteArgs promo = quote();
  // The spaces and small letters are deliberate: the body checked below must hold the trimmed code
  // in capitals, "SPRING20".
  promo.promoCode = "  spring20 ";
  promo.quantity = 3;
  promo.otherLocations = 2;
  promo.storePrice = "";
  const DataOrFailure<SharedStoreQuote> quoted = wait(sharedStoreQuote(promo));
  ASSERT_TRUE(quoted.isSuccess()) << quoted.message().value_or("");
  EXPECT_EQ(quoted.data()->quantity, 3);
  EXPECT_TRUE(quoted.data()->available);
  json::Json sent = routes().received(Family::storeQuote);
  EXPECT_EQ(sent[0]["method"], "POST");
  // The promo code travels in the body only; the query compared below has no member for it.
  EXPECT_EQ(sent[0]["body"], (json::Json{{"promo_code", "SPRING20"}}));
  // The backend reads the query by name (sorted).
  EXPECT_EQ(sent[0]["query"].dump(), json::Json::array({json::Json::array({"other_locations", "2"}), json::Json::array({"pricing_id", "m1"}),
                                                        json::Json::array({"product_id", "p.shared.1m"}),
                                                        json::Json::array({"provider", "google_play"}),
                                                        json::Json::array({"quantity", "3"}), json::Json::array({"territory", "US"})})
                                         .dump());

  ASSERT_TRUE(wait(sharedStoreQuote(quote())).isSuccess());
  // The list is a copy taken at the time of the call, so it has to be fetched again to include the
  // second quote. Without a promo code that quote is a GET.
  sent = routes().received(Family::storeQuote);
  EXPECT_EQ(sent[1]["method"], "GET");
  EXPECT_EQ(sent[1]["query"].size(), 4u) << "quantity 1 and no other locations send neither";

  routes().queueAnswer(Family::storeQuote, refusal(409, "promo_expired", "x"));
  const DataOrFailure<SharedStoreQuote> noPromo = wait(sharedStoreQuote(quote()));
  EXPECT_EQ(noPromo.code(), "store_quote_unavailable") << "without a promo code a promo refusal is no promo text";
  routes().queueAnswer(Family::storeQuote, refusal(409, "promo_expired", "x"));
  // The same refusal as before, but these arguments carry a promo code, so now the promo's own
  // text and code come through.
  const DataOrFailure<SharedStoreQuote> expired = wait(sharedStoreQuote(promo));
  EXPECT_EQ(expired.message(), MyAPI::tr("promo_expired"));
  EXPECT_EQ(expired.code(), "promo_expired");
}

TEST_F(RenewOrderTlsTest, AppleStoreQuoteNeedsABoundedTransaction) {
  SharedStoreQuoteArgs apple = quote();
  apple.provider = "apple";
  // One character over the limit is the shortest length that has to be refused.
  apple.appleAppTransaction = std::string(kAppleAppTransactionMaxChars + 1, 'a');
  const DataOrFailure<SharedStoreQuote> tooLong = wait(sharedStoreQuote(apple));
  EXPECT_EQ(tooLong.code(), "store_environment_unavailable");
  EXPECT_EQ(tooLong.message(), MyAPI::tr("store_activation_pending"));
  EXPECT_TRUE(routes().received(Family::storeQuote).empty()) << "no request is made";

  apple.appleAppTransaction = std::string(2000, 'a');
  const DataOrFailure<SharedStoreQuote> quoted = wait(sharedStoreQuote(apple));
  ASSERT_TRUE(quoted.isSuccess()) << quoted.message().value_or("");
  // Index 0 is this request, because the transaction that was too long never reached the backend.
  EXPECT_EQ(routes().received(Family::storeQuote)[0]["headers"]["X-Apple-App-Transaction"], *apple.appleAppTransaction);

  SharedStoreQuoteArgs gone = quote();
  gone.isCurrent = [] { return false; };
  const DataOrFailure<SharedStoreQuote> superseded = wait(sharedStoreQuote(gone));
  EXPECT_EQ(superseded.code(), "account_superseded");
  EXPECT_EQ(superseded.message(), MyAPI::tr("store_offer_changed"));
}

// Calls the check directly with a status and a body, so it needs neither the backend nor a
// signed-in account.
TEST(RenewalChangedConflictTest, A409ByCodeOrByItsWords) {
  struct Case {
    std::optional<int> status;
    json::Json body;
    bool conflict;
  };
  // A code counts under "error_code" or "code", whatever its capitals and outer spaces. The
  // wording counts under "message" or "error", but in the fifth row an unrelated message hides an
  // error text that would have matched. The last three rows show that the status must be 409 and
  // the body an object, even when the right code is there.
  const Case cases[] = {
      {409, json::Json{{"error_code", " Renewal_Changed "}}, true},
      {409, json::Json{{"code", "renewal_price_changed"}}, true},
      {409, json::Json{{"message", "Please REFRESH THIS VPN"}}, true},
      {409, json::Json{{"error", "Renewal options moved"}}, true},
      {409, json::Json{{"message", "other"}, {"error", "renewal options"}}, false},
      {400, json::Json{{"error_code", "renewal_changed"}}, false},
      {409, json::Json("renewal_changed"), false},
      {std::nullopt, json::Json{{"error_code", "renewal_changed"}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isRenewalChangedConflict(c.status, c.body), c.conflict) << c.body.dump();
}

}  // namespace
}  // namespace korvel::app
