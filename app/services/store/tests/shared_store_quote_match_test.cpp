#include "app/services/store/quotes/shared_store_quote_match.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

TEST(SharedStoreMinorUnitsTest, OnlyWholeMinorUnitsAreAmounts) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> digits;
    std::optional<std::string> units;
  };
  const Case cases[] = {
      {"4.99", 2, "499"},       {"4.990000", 2, "499"}, {"299", 0, "299"},       {"1e2", 2, "10000"},
      {"12.5E-1", 2, "125"},    {"4.995", 2, std::nullopt}, {"0", 2, std::nullopt}, {"0.00", 2, std::nullopt},
      {"4.99", 4, std::nullopt}, {"4.99", std::nullopt, std::nullopt}, {"4.99", -1, std::nullopt},
      {"4,99", 2, std::nullopt}, {"-4.99", 2, std::nullopt}, {"4.99e31", 2, std::nullopt}, {"4.99e30", 2, std::string("499") + std::string(30, '0')},
      {std::string(51, '9'), 0, std::nullopt}, {std::string(50, '9'), 3, std::string(50, '9') + "000"},
      {"0.001", 0, std::nullopt}, {"1.500", 3, "1500"}, {"4.99e+0030", 2, std::string("499") + std::string(30, '0')},
      {"4900e-002", 0, "49"}, {"4.99e00031", 2, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sharedStoreMinorUnits(c.text, c.digits), c.units) << c.text;
}

// A play-store shared subscription of one month at 4.99 and the quote that fits it.
SharedStorePurchase playPurchase() {
  const time::WallTime now = time::WallTime(std::chrono::hours(24 * 20000));
  Pricing pricing;
  pricing.pricingId = "501-m1";
  pricing.term = "1";
  pricing.period = "month";
  SharedStoreQuote quote{.provider = "google_play",
                         .territory = "NL",
                         .pricingId = "501-m1",
                         .productId = "app.korvelvpn.shared.sub.month",
                         .price = "4.99",
                         .currency = "EUR",
                         .quoteId = "q-1",
                         .available = true,
                         .purchaseKind = "subscription",
                         .quantity = 1,
                         .pricePolicy = "exact_third",
                         .basisCurrency = "eur",
                         .amountMinor = 499,
                         .currencyMinorDigits = 2,
                         .expiresAt = now + 10min};
  return SharedStorePurchase{.pricing = pricing,
                             .storeCurrency = "EUR",
                             .provider = "google_play",
                             .productId = "app.korvelvpn.shared.sub.month",
                             .rawPrice = 4.99,
                             .quote = quote,
                             .storefront = "NL",
                             .now = now};
}

SharedStorePurchase applePurchase(int units) {
  SharedStorePurchase p = playPurchase();
  p.provider = "apple";
  p.storefront = "NLD";
  p.productId = "app.korvelvpn.shared.purchase.month";
  p.units = units;
  p.quote->provider = "apple";
  p.quote->territory = "NLD";
  p.quote->productId = p.productId;
  p.quote->purchaseKind = "one_time";
  p.quote->pricePolicy = "store_floor";
  p.quote->quantity = units;
  p.quote->price = units == 2 ? "9.98" : "4.99";
  p.quote->amountMinor = units == 2 ? 998 : 499;
  return p;
}

TEST(SharedStoreQuoteMatchTest, AQuoteFitsOnlyThePurchaseItDescribes) {
  struct Case {
    const char* name;
    std::function<void(SharedStorePurchase&)> change;
    bool matches;
  };
  const Case cases[] = {
      {"as quoted", [](SharedStorePurchase&) {}, true},
      {"store price text", [](SharedStorePurchase& p) { p.storePriceText = "4.990000"; }, true},
      {"price a cent lower", [](SharedStorePurchase& p) { p.quote->price = "4.98"; }, false},
      {"amount a cent higher", [](SharedStorePurchase& p) { p.quote->amountMinor = 500; }, false},
      {"store price differs", [](SharedStorePurchase& p) { p.rawPrice = 5.49; }, false},
      {"floor policy on play", [](SharedStorePurchase& p) { p.quote->pricePolicy = "store_floor"; }, false},
      {"three-letter storefront on play", [](SharedStorePurchase& p) { p.storefront = "NLD"; }, false},
      {"other territory", [](SharedStorePurchase& p) { p.quote->territory = "DE"; }, false},
      {"expired", [](SharedStorePurchase& p) { p.quote->expiresAt = p.now; }, false},
      {"no expiry", [](SharedStorePurchase& p) { p.quote->expiresAt.reset(); }, false},
      {"unavailable", [](SharedStorePurchase& p) { p.quote->available = false; }, false},
      {"no quote id", [](SharedStorePurchase& p) { p.quote->quoteId.clear(); }, false},
      {"other currency", [](SharedStorePurchase& p) { p.storeCurrency = "USD"; }, false},
      {"other term", [](SharedStorePurchase& p) { p.pricing.term = "3"; }, false},
      {"other offer", [](SharedStorePurchase& p) { p.offerId = "intro"; }, false},
      {"two units of a subscription", [](SharedStorePurchase& p) { p.units = 2; }, false},
      {"no quote", [](SharedStorePurchase& p) { p.quote.reset(); }, false},
      {"trial id on play", [](SharedStorePurchase& p) { p.productId = p.quote->productId = "app.korvelvpn.shared.sub.trial.month"; }, false},
  };
  for (const Case& c : cases) {
    SharedStorePurchase purchase = playPurchase();
    c.change(purchase);
    EXPECT_EQ(sharedVpnNativePlanMatches(purchase), c.matches) << c.name;
  }
}

TEST(SharedStoreQuoteMatchTest, SeveralSeatsAreBoughtOnlyAsSingleAppleSeats) {
  EXPECT_TRUE(sharedVpnNativePlanMatches(applePurchase(1)));
  EXPECT_TRUE(sharedVpnNativePlanMatches(applePurchase(2)));
  SharedStorePurchase wrongTotal = applePurchase(2);
  wrongTotal.quote->amountMinor = 499;
  wrongTotal.quote->price = "4.99";
  EXPECT_FALSE(sharedVpnNativePlanMatches(wrongTotal));
  SharedStorePurchase twoLetters = applePurchase(1);
  twoLetters.storefront = "NL";
  EXPECT_FALSE(sharedVpnNativePlanMatches(twoLetters));
}

TEST(SharedStoreQuoteMatchTest, AReservationNeedsTheSameQuoteAndAWellFormedAccountToken) {
  const SharedStoreQuote quote = *playPurchase().quote;
  struct Case {
    const char* name;
    std::optional<std::string> token;
    std::function<void(SharedStoreQuote&)> change;
    bool matches;
  };
  const Case cases[] = {
      {"upper-case token", "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D", [](SharedStoreQuote&) {}, true},
      {"no token", std::nullopt, [](SharedStoreQuote&) {}, false},
      {"short token", "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5", [](SharedStoreQuote&) {}, false},
      {"new expiry only", "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d", [](SharedStoreQuote& q) { q.expiresAt.reset(); }, true},
      {"other quote id", "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d", [](SharedStoreQuote& q) { q.quoteId = "q-2"; }, false},
      {"other price", "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d", [](SharedStoreQuote& q) { q.price = "5.00"; }, false},
      {"unavailable", "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d", [](SharedStoreQuote& q) { q.available = false; }, false},
  };
  for (const Case& c : cases) {
    OrderResponse order;
    order.storeAccountToken = c.token;
    order.storeQuote = quote;
    c.change(*order.storeQuote);
    EXPECT_EQ(sharedNativeReservationMatches(order, quote), c.matches) << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
