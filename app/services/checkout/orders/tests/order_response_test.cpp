// The readers of the order answers: strict about the code they recognise, lenient about the
// rest, and the refusal texts of promo codes and paired-entry orders.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/orders/entry_refusal.h"
#include "app/services/checkout/orders/order_response.h"
#include "app/services/checkout/orders/shared_store_quote.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;

// The result is dereferenced without a check, so a text passed here must be valid JSON within the
// 4096 limit.
Json parsed(const char* text) { return *json::readBounded(text, 4096); }

TEST(OrderResponseTest, FieldsReadLenientlyExceptTheTwoTextOrNoneFields) {
  struct Case {
    const char* body;
    std::optional<OrderResponse> expected;
  };
  // Numbers and texts stand in for each other: "12.50" reads as 12.5, 7 as "7" and "42" as 42.
  // What can't be converted falls back to its default, and the text "true" doesn't count as paid.
  // The payment URL and the store account token are strict instead: null means none, but a value
  // of another type rejects the whole answer.
  const Case cases[] = {
      {R"({"paid": true, "bonus_amount": "12.50", "cash_amount": 3, "client_id": 7, "invoice_id": "55",
           "service_id": 9, "payment_url": "https://pay.test/x", "recurring_subscription_id": "42"})",
       OrderResponse{.paid = true, .bonusAmount = 12.5, .cashAmount = 3, .clientId = "7", .invoiceId = "55",
                     .serviceId = "9", .paymentUrl = "https://pay.test/x", .recurringSubscriptionId = 42}},
      {R"({"paid": "true", "bonus_amount": "lots", "recurring_subscription_id": "forty"})", OrderResponse{}},
      {R"({"payment_url": null, "store_account_token": null, "recurring_subscription_id": 5})",
       OrderResponse{.recurringSubscriptionId = 5}},
      {R"({"payment_url": 12})", std::nullopt},
      {R"({"store_account_token": {"a": 1}})", std::nullopt},
      {R"(["not", "an", "object"])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OrderResponse::fromJson(parsed(c.body)), c.expected) << c.body;
  EXPECT_EQ(OrderResponse::fromJson(parsed("{}"))->invoiceId, "") << "an absent invoice id is empty, not none";
}

// The recurring id is read from the backend's answer but not written back, so an order restored
// from its own JSON comes without one.
TEST(OrderResponseTest, ToJsonWritesNoRecurringIdSoARereadHasNone) {
  OrderResponse order{.paid = false, .bonusAmount = 1.5, .invoiceId = "55", .paymentUrl = "https://pay.test/x",
                      .recurringSubscriptionId = 42};
  // A nested quote makes the round trip cover its keys as well.
  order.storeQuote = SharedStoreQuote{.provider = "google_play", .quoteId = "q-1", .available = true};
  const Json written = order.toJson();
  EXPECT_FALSE(written.contains("recurring_subscription_id"));
  EXPECT_TRUE(written["store_account_token"].is_null());
  std::optional<OrderResponse> reread = OrderResponse::fromJson(written);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->recurringSubscriptionId, std::nullopt);
  // With the id cleared the two orders must be equal, which shows that it is the one thing lost on
  // the way.
  order.recurringSubscriptionId.reset();
  EXPECT_EQ(*reread, order);
  // An absent quote leaves its key out, whereas an absent store account token is written as null.
  EXPECT_FALSE(OrderResponse{}.toJson().contains("store_quote"));
}

TEST(OrderResponseTest, BareServerErrorIsAStatusOf500OrMoreWithoutAFailureCode) {
  struct Case {
    std::optional<int> status;
    Json body;
    bool bare;
  };
  // Both conditions matter. A 500 with a failure code is a definite answer, a 499 is below the
  // limit, and no status at all isn't a server error. A body that is plain text carries no code,
  // so the 502 is bare.
  const Case cases[] = {
      {500, Json{{"error_code", "gateway_unavailable"}}, false},
      {502, Json("Bad Gateway"), true},
      {503, Json{{"code", "busy"}}, false},
      {503, Json{{"message", "down"}}, true},
      {499, Json::object(), false},
      {std::nullopt, Json::object(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckoutOutcomeUnknown::isBareServerError(c.status, c.body), c.bare) << c.body.dump();
}

TEST(OrderResponseTest, AlternativesKeepTextsAndObjectsWithAMethod) {
  // Six entries go in and three come out. The blank text, the number 7 and the object without a
  // method are skipped, and none of them spoils the rest of the list.
  const Json list = parsed(R"(["paypal", "  ", {"method": " cryptomus ", "mode": "one_time"}, 7,
                              {"payment_method": "stripe_card", "method": "other", "mode": 3}, {"mode": "one_time"}])");
  // Methods are trimmed, payment_method wins over method, and the mode 3 is ignored because it
  // isn't a text.
  const std::vector<GatewayAlternative> expected = {
      {.method = "paypal"}, {.method = "cryptomus", .mode = "one_time"}, {.method = "stripe_card"}};
  EXPECT_EQ(GatewayAlternative::parseAll(list), expected);
  EXPECT_TRUE(GatewayAlternative::parseAll(parsed(R"({"a": 1})")).empty());
}

TEST(OrderResponseTest, GatewayUnavailableFillsWhatTheDetailsLeaveOutFromTheOrder) {
  EXPECT_EQ(GatewayUnavailable::fromResponse(parsed(R"({"error_code": "other"})"), "paypal", false), std::nullopt);

  // The data isn't an object here, so the method and the subscribe flag are both taken from the
  // order passed in.
  const std::optional<GatewayUnavailable> bare =
      GatewayUnavailable::fromResponse(parsed(R"({"code": "gateway_unavailable", "data": "x"})"), "paypal", true);
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, (GatewayUnavailable{.method = "paypal", .subscribe = true}));

  // What the details do give replaces the order's values: the failed method is "cryptomus", not
  // the order's "paypal".
  const std::optional<GatewayUnavailable> full = GatewayUnavailable::fromResponse(
      parsed(R"({"error_code": "gateway_unavailable", "data": {"failed_method": " cryptomus ", "alternatives": ["paypal"],
                 "subscription_failed": false, "one_time_available": true, "one_time_method": " stripe_card ",
                 "promo_released": "true"}})"),
      "paypal", true);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->method, "cryptomus");
  EXPECT_FALSE(full->subscribe) << "subscription_failed false wins over the order's subscribe";
  EXPECT_EQ(full->oneTimeAvailable, true);
  EXPECT_EQ(full->oneTimeMethod, "stripe_card");
  EXPECT_FALSE(full->promoReleased) << "only the value true releases";
  ASSERT_EQ(full->alternatives.size(), 1u);

  // A subscription_failed of "yes" is present but not true, so it reads as false and doesn't fall
  // back to the order's true. The one-time flag has three states, and "1" leaves it unknown.
  const std::optional<GatewayUnavailable> odd = GatewayUnavailable::fromResponse(
      parsed(R"({"error_code": "gateway_unavailable", "data": {"subscription_failed": "yes", "one_time_available": "1"}})"),
      "paypal", true);
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd->subscribe);
  EXPECT_EQ(odd->oneTimeAvailable, std::nullopt);
}

TEST(OrderResponseTest, EntryExistsReopensOnlyAnOpenOrderWithAnInvoice) {
  struct Case {
    const char* body;
    std::optional<EntryExistsAnswer> answer;
    bool reopens;
  };
  // Reopening needs both the reason "open_order" and an invoice id. The second case lacks the id,
  // the third has another reason, and the last isn't this refusal at all. The numeric id 88 is
  // kept as text.
  const Case cases[] = {
      {R"({"error_code": "entry_exists", "reason": " open_order ", "invoice_id": 88})",
       EntryExistsAnswer{.reason = "open_order", .invoiceId = "88"}, true},
      {R"({"code": "entry_exists", "reason": "open_order"})", EntryExistsAnswer{.reason = "open_order"}, false},
      {R"({"error_code": "entry_exists", "reason": "paid_pending", "invoice_id": "88"})",
       EntryExistsAnswer{.reason = "paid_pending", .invoiceId = "88"}, false},
      {R"({"error_code": "other", "reason": "open_order", "invoice_id": "88"})", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::optional<EntryExistsAnswer> answer = EntryExistsAnswer::fromResponse(parsed(c.body));
    EXPECT_EQ(answer, c.answer) << c.body;
    // The answer is tested first because the last case has none to ask.
    EXPECT_EQ(answer && answer->reopensOrder(), c.reopens) << c.body;
  }
}

TEST(OrderResponseTest, EntryRefusalKeysFromRefusalCodeThenErrorCodeAndReason) {
  struct Case {
    const char* body;
    const char* key;
  };
  // The refusal code decides when it is known. An unknown one falls through to the error code, and
  // "entry_exists" is then refined by its reason, or gets its own general key without one. Two
  // different codes can share a key, as "entry_products_off" and "pair_entry_disabled" do in
  // wording. Anything else, even an array, gives the generic key.
  const Case cases[] = {
      {R"({"refusal_code": "entry_open_order", "error_code": "entry_products_off"})", "pe_err_open_order"},
      {R"({"refusal_code": "unknown", "error_code": "entry_exists", "reason": "paid_pending"})", "pe_err_paid_pending"},
      {R"({"code": "entry_exists", "reason": "payment_started"})", "pe_err_payment_started"},
      {R"({"error_code": "entry_exists"})", "pe_err_exists"},
      {R"({"error_code": "pair_entry_disabled"})", "pe_err_products_off"},
      {R"({"error_code": " entry_pricing_mismatch "})", "pe_err_bad_plan"},
      {R"({"error_code": "other"})", "pe_err_generic"},
      {R"([1])", "pe_err_generic"},
  };
  for (const Case& c : cases) EXPECT_EQ(entryOrderRefusalKey(parsed(c.body)), c.key) << c.body;
}

TEST(OrderResponseTest, SharedStoreQuoteReadsDefaultsAndRoundTrips) {
  // Leaves out some members and spoils others on purpose, so that defaults and conversions show in
  // one quote.
  const std::optional<SharedStoreQuote> quote = SharedStoreQuote::fromJson(
      parsed(R"({"provider": "google_play", "quote_id": "q-1", "available": true, "quantity": "3", "promo_percent": "x",
                 "amount_minor": 499, "expires_at": "2027-01-02T03:04:05Z"})"));
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->purchaseKind, "one_time");
  EXPECT_EQ(quote->quantity, 3);
  EXPECT_EQ(quote->promoPercent, 0);
  EXPECT_EQ(quote->amountMinor, 499);
  EXPECT_EQ(quote->currencyMinorDigits, std::nullopt);
  ASSERT_TRUE(quote->expiresAt);
  // Covers the optional members in both states: the amount and the expiry are set and must
  // survive, while the empty minor digits pass through null.
  EXPECT_EQ(SharedStoreQuote::fromJson(quote->toJson()), quote);
  // An unreadable quantity and an absent one must stay apart, 0 against 1.
  EXPECT_EQ(SharedStoreQuote::fromJson(parsed(R"({"quantity": "many"})"))->quantity, 0);
  EXPECT_EQ(SharedStoreQuote::fromJson(parsed("{}"))->quantity, 1);
}

}  // namespace
}  // namespace korvel::app
