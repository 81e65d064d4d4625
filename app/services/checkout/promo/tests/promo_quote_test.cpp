// The promo quote's reader, the block a held code carries, the refusal codes and the quote
// request's body.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/promo/calls/quote_promo.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {
namespace {

using std::chrono::seconds;

// Both results are dereferenced without a check, so pass only a literal that parses as a full ISO
// time.
time::WallTime at(const char* iso) { return *time::toWallTime(*time::parseIso8601(iso)); }

// A fixed clock that the tests hand in as "now", so expected expiry times and remaining minutes
// are exact and do not depend on the day of the run.
const time::WallTime kNow = at("2026-05-01T10:00:00Z");

// The smallest body the quote reader accepts: 1999 less 500 makes 1499. Tests add or spoil one key
// at a time on top of it, so a changed result can be put down to that key.
json::Json amounts() { return json::Json{{"original_minor", 1999}, {"discount_minor", 500}, {"total_minor", 1499}}; }

// The base is taken by value, so the caller's object stays as it was, and calls can be nested to
// change two keys.
json::Json with(json::Json base, const char* key, json::Json value) {
  base[key] = std::move(value);
  return base;
}

// The translate hook is shared by the whole process, so it is set before each test and cleared
// afterwards; otherwise later tests would read these texts. The templates hold ordinary spaces,
// which matters for the non-breaking spaces expected below.
class TranslatedTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    MyAPI::hooks().translate = [](std::string_view key) -> std::string {
      if (key == "promo_time_min") return "{n} min";
      if (key == "promo_time_hour_min") return "{h} h {m} min";
      if (key == "promo_time_lt_min") return "under a minute";
      return std::string(key);
    };
  }
  void TearDown() override { MyAPI::hooks().translate = nullptr; }
};

TEST(PromoQuoteTest, MissingKeysTakeTheirDefaultsAndTheCallersCartKey) {
  const PromoQuote quote = PromoQuote::fromJson(amounts(), "cart-1", kNow);
  EXPECT_EQ(quote.nextCharge(), 0);
  EXPECT_EQ(quote.termMonths(), 0);
  EXPECT_FALSE(quote.gift());
  EXPECT_EQ(quote.quoteId(), "");
  EXPECT_EQ(quote.code(), "");
  EXPECT_EQ(quote.currency(), "USD");
  EXPECT_EQ(quote.cartKey(), "cart-1");
  EXPECT_EQ(quote.fullPrice(), 1999);
  EXPECT_EQ(quote.discount(), 500);
  EXPECT_EQ(quote.total(), 1499);
  // Without expires_at a quote lives 900 seconds from the passed time, here until 10:15:00.
  EXPECT_EQ(quote.expiresAt(), kNow + seconds(900));
  // The checkout amounts and currency have no default: they stay empty, while the plain currency
  // falls back to USD.
  EXPECT_EQ(quote.checkoutTotal(), std::nullopt);
  EXPECT_EQ(quote.checkoutNextCharge(), std::nullopt);
  EXPECT_EQ(quote.checkoutCurrency(), std::nullopt);
}

// Each value here differs from the default of its key, so a key the reader skipped would show up
// as a failed comparison.
TEST(PromoQuoteTest, EveryKeyIsRead) {
  json::Json data = amounts();
  data.update(json::Json{{"next_minor", 999},        {"term_months", 12},         {"gift", true},
                         {"quote_id", "pq-7"},        {"code", "SPRING20"},        {"currency", "EUR"},
                         {"expires_at", "2026-05-01T10:30:00Z"}, {"checkout_total_minor", 140000},
                         {"checkout_next_minor", 90000},         {"checkout_currency", "RUB"}});
  const PromoQuote quote = PromoQuote::fromJson(data, "k", kNow);
  EXPECT_EQ(quote.nextCharge(), 999);
  EXPECT_EQ(quote.termMonths(), 12);
  EXPECT_TRUE(quote.gift());
  EXPECT_EQ(quote.quoteId(), "pq-7");
  EXPECT_EQ(quote.code(), "SPRING20");
  EXPECT_EQ(quote.currency(), "EUR");
  EXPECT_EQ(quote.expiresAt(), at("2026-05-01T10:30:00Z"));
  EXPECT_EQ(quote.checkoutTotal(), 140000);
  EXPECT_EQ(quote.checkoutNextCharge(), 90000);
  EXPECT_EQ(quote.checkoutCurrency(), "RUB");
}

TEST(PromoQuoteTest, LenientAndStrictReads) {
  struct Case {
    const char* name;
    json::Json data;
    bool throws;
  };
  // Optional numbers may be null, and an expiry that is null, empty or not a string counts as
  // missing. A non-empty text that is no date is an error, as are a missing or null amount and a
  // value of the wrong type: "1499" is not converted to 1499.
  const Case cases[] = {
      {"null optional numbers", with(with(amounts(), "next_minor", nullptr), "checkout_total_minor", nullptr), false},
      {"null expiry", with(amounts(), "expires_at", nullptr), false},
      {"empty expiry", with(amounts(), "expires_at", ""), false},
      {"numeric expiry", with(amounts(), "expires_at", 17), false},
      {"expiry that is no date", with(amounts(), "expires_at", "tomorrow"), true},
      {"missing full price", [] { json::Json d = amounts(); d.erase("original_minor"); return d; }(), true},
      {"null discount", with(amounts(), "discount_minor", nullptr), true},
      {"total as text", with(amounts(), "total_minor", "1499"), true},
      {"term as text", with(amounts(), "term_months", "12"), true},
      {"code as number", with(amounts(), "code", 20), true},
      {"gift as text", with(amounts(), "gift", "true"), true},
      {"checkout currency as number", with(amounts(), "checkout_currency", 643), true},
      {"not an object", json::Json::array(), true},
  };
  for (const Case& c : cases) {
    if (c.throws) {
      // Bad data has to surface as std::invalid_argument; another exception type fails the row.
      EXPECT_THROW(PromoQuote::fromJson(c.data, "k", kNow), std::invalid_argument) << c.name;
    } else {
      EXPECT_NO_THROW(PromoQuote::fromJson(c.data, "k", kNow)) << c.name;
      // No accepted row holds a usable expiry, so they all end at the default of 900 seconds.
      EXPECT_EQ(PromoQuote::fromJson(c.data, "k", kNow).expiresAt(), kNow + seconds(900)) << c.name;
    }
  }
}

// 1999.7 becomes 1999, where rounding would give 2000. The expiry instant itself already counts as
// expired: one millisecond before 10:05:00 the quote still holds, at 10:05:00 it does not.
TEST(PromoQuoteTest, FractionsAreTruncatedAndTheQuoteExpiresAtItsInstant) {
  json::Json data = with(amounts(), "original_minor", 1999.7);
  data["expires_at"] = "2026-05-01T10:05:00Z";
  const PromoQuote quote = PromoQuote::fromJson(data, "k", kNow);
  EXPECT_EQ(quote.fullPrice(), 1999);
  EXPECT_FALSE(quote.expiredAt(at("2026-05-01T10:04:59.999Z")));
  EXPECT_TRUE(quote.expiredAt(at("2026-05-01T10:05:00Z")));
}

TEST(PromoBlockTest, ReadsOnlyTheHoldingRefusals) {
  struct Case {
    const char* name;
    json::Json body;
    std::optional<PromoBlock> block;
  };
  // A block needs one of the two holding codes, plus an order id, a readable reservation time or
  // the reason "unpaid_order". Ids are normalised to trimmed text, so 123 becomes "123" and " 9 "
  // becomes "9", and an empty id counts as none. Unlike the quote's expiry, a time that is no date
  // is dropped without an exception.
  const Case cases[] = {
      {"unpaid order without an id",
       json::Json{{"error_code", "promo_already_used"}, {"reason", "unpaid_order"}},
       PromoBlock(std::nullopt, std::nullopt, "unpaid_order")},
      {"code under \"code\", number id",
       json::Json{{"code", "promo_checkout_pending"}, {"pending_order_id", 123}},
       PromoBlock("123", std::nullopt, std::nullopt)},
      {"null error_code falls back to code",
       json::Json{{"error_code", nullptr}, {"code", "promo_checkout_pending"}, {"pending_order_id", " 9 "}},
       PromoBlock("9", std::nullopt, std::nullopt)},
      {"reservation only",
       json::Json{{"error_code", "promo_checkout_pending"}, {"reservation_expires_at", "2026-05-01T10:30:00Z"}},
       PromoBlock(std::nullopt, at("2026-05-01T10:30:00Z"), std::nullopt)},
      {"neither an order nor a time", json::Json{{"error_code", "promo_already_used"}}, std::nullopt},
      {"a time that is no date and no order",
       json::Json{{"error_code", "promo_already_used"}, {"reservation_expires_at", "soon"}, {"pending_order_id", ""}},
       std::nullopt},
      {"another refusal", json::Json{{"error_code", "promo_expired"}, {"pending_order_id", "5"}}, std::nullopt},
      {"not an object", json::Json("promo_already_used"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PromoBlock::tryParse(c.body), c.block) << c.name;
}

// A non-empty id is enough, and so is the reason "unpaid_order" without an id. The last block has
// an empty id, another reason and a reservation time, which shows that a time alone opens nothing.
TEST(PromoBlockTest, OpensAnOrderWithAnIdOrForAnUnpaidOrder) {
  EXPECT_TRUE(PromoBlock("5", std::nullopt, std::nullopt).canOpenOrder());
  EXPECT_TRUE(PromoBlock(std::nullopt, std::nullopt, "unpaid_order").canOpenOrder());
  EXPECT_FALSE(PromoBlock("", kNow, "other").canOpenOrder());
}

TEST_F(TranslatedTexts, RemainingTimeIsRoundedUpToMinutesAndNeverBreaks) {
  struct Case {
    int secondsLeft;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {0, "under\u00a0a\u00a0minute"},
      {45, "under\u00a0a\u00a0minute"},
      {60, "under\u00a0a\u00a0minute"},
      {61, "2\u00a0min"},
      {59 * 60, "59\u00a0min"},
      {59 * 60 + 1, "1\u00a0h\u00a00\u00a0min"},
      {3599, "1\u00a0h\u00a00\u00a0min"},
      {2 * 3600 + 5 * 60, "2\u00a0h\u00a05\u00a0min"},
      {-1, std::nullopt},
  };
  for (const Case& c : cases) {
    const PromoBlock block("1", kNow + seconds(c.secondsLeft), std::nullopt);
    EXPECT_EQ(block.remainingTextAt(kNow), c.text) << c.secondsLeft;
  }
  // Without a reservation end there is nothing to count down, even though the block has an order
  // id.
  EXPECT_EQ(PromoBlock("1", std::nullopt, std::nullopt).remainingTextAt(kNow), std::nullopt);
}

TEST(PromoRefusalTest, FailureCodeOfABody) {
  struct Case {
    json::Json body;
    std::string code;
  };
  // Just error_code is read here. Unlike PromoBlock::tryParse there is no fallback to "code", not
  // even when error_code is null. A number is turned into text, while an empty, null or missing
  // value and a body that is no object give promo_unavailable.
  const Case cases[] = {
      {json::Json{{"error_code", "promo_expired"}}, "promo_expired"},
      {json::Json{{"error_code", ""}}, "promo_unavailable"},
      {json::Json{{"error_code", 42}}, "42"},
      {json::Json{{"error_code", nullptr}, {"code", "promo_expired"}}, "promo_unavailable"},
      {json::Json{{"code", "promo_expired"}}, "promo_unavailable"},
      {json::Json("promo_expired"), "promo_unavailable"},
      {json::Json(), "promo_unavailable"},
  };
  for (const Case& c : cases) EXPECT_EQ(promoFailureCode(c.body), c.code) << c.body.dump();
}

// A code the rule does not know, an empty one and a missing one are not final, so a new refusal
// code is treated as passing until it is added to the rule. A pending checkout is final although
// its hold may end later.
TEST(PromoRefusalTest, FinalRefusals) {
  EXPECT_FALSE(promoRefusalIsFinal("promo_price_changed"));
  EXPECT_FALSE(promoRefusalIsFinal("promo_quote_expired"));
  EXPECT_FALSE(promoRefusalIsFinal("promo_activation_pending"));
  EXPECT_TRUE(promoRefusalIsFinal("promo_not_found"));
  EXPECT_TRUE(promoRefusalIsFinal("promo_checkout_pending"));
  EXPECT_TRUE(promoRefusalIsFinal("promo_method_unsupported"));
  EXPECT_FALSE(promoRefusalIsFinal("promo_somewhere_else"));
  EXPECT_FALSE(promoRefusalIsFinal(""));
  EXPECT_FALSE(promoRefusalIsFinal(std::nullopt));
}

TEST(QuotePromoBodyTest, KeysInOrderEachUnderItsCondition) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Designated initializers must follow the order in which the fields are declared; the fields set
  // afterwards are free of that rule.
  QuotePromoArgs personal{.scope = scope, .cartKey = "k", .code = "SPRING20", .pricingId = "m1"};
  personal.vpnTier = "personal";
  personal.groupId = "";
  personal.cityId = "";
  // Comparing the dumped text checks the order of the keys as well as their values. The personal
  // tier and the empty group and city are left out, but a missing payment method is sent as null.
  // The cart key is not part of the body.
  EXPECT_EQ(quotePromoBody(personal).dump(),
            R"({"promo_code":"SPRING20","purchase_intent":"paid","subscribe":false,"quantity":1,)"
            R"("pricing_id":"m1","payment_method":null})");

  QuotePromoArgs shared{.scope = scope,
                        .cartKey = "k",
                        .code = "SPRING20",
                        .paymentMethod = "paypal",
                        .pricingId = "m12",
                        .subscribe = true,
                        .quantity = 3,
                        .groupId = "de",
                        .cityId = "ber",
                        .vpnTier = "shared",
                        .promoMode = "renewal",
                        .promoServiceId = 42};
  // The optional keys have fixed places: the tier comes before subscribe, the promo mode and
  // service before the pricing id, and the group and city at the end.
  EXPECT_EQ(quotePromoBody(shared).dump(),
            R"({"promo_code":"SPRING20","purchase_intent":"paid","vpn_tier":"shared","subscribe":true,)"
            R"("quantity":3,"promo_mode":"renewal","promo_service_id":42,"pricing_id":"m12",)"
            R"("payment_method":"paypal","group_id":"de","city_id":"ber"})");
}

}  // namespace
}  // namespace korvel::app
