// The gateway trial offer as the backend sends it (lenient reads of every field) and the
// names a trial offer goes by at checkout.

#include "app/services/checkout/trial_offer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// Unwraps the parse result without a check, so each body in this file has to be valid JSON.
json::Json js(const std::string& text) { return json::parse(text).value(); }

// Each row compares whole offers through the defaulted equality, so a field that the expected
// value leaves out pins its default too: 7 days, USD, 1 month, quantity 2, window on, and an empty
// checkout country.
TEST(GatewayTrialOfferTest, FieldsAreReadThroughTheirTextForm) {
  struct Case {
    const char* name;
    std::string body;
    // Empty means that the reading refuses the whole offer instead of falling back to a default.
    std::optional<GatewayTrialOffer> expected;
  };
  // The first row fills GatewayTrialOffer by position, so it depends on the order in which
  // TrialOffer declares its fields; the other rows name theirs. Among the odd values, " 10 " is
  // trimmed and read as 10, months 1.5 is refused and stays 1, and days 99999999999 is above the
  // int maximum of 2147483647 and stays 7. The text "no" is not one of the off values, so the
  // window stays on.
  const std::vector<Case> cases = {
      {"every field", R"({"eligible": true, "days": 14, "first_charge": "2027-02-01", "price": "4.99",
                          "currency": "EUR", "months": 3, "max_quantity": 5, "offer_window": true, "trial_ab": "b"})",
       GatewayTrialOffer{14, "2027-02-01", "4.99", "EUR", 3, 5, true, "b"}},
      {"defaults", R"({"eligible": true, "price": "9.99"})", GatewayTrialOffer{.price = "9.99"}},
      {"a price of number 0", R"({"eligible": true, "price": 0})", GatewayTrialOffer{.price = "0"}},
      {"numbers as texts", R"({"eligible": true, "price": "1", "days": " 10 ", "months": "12", "max_quantity": "3"})",
       GatewayTrialOffer{.days = 10, .price = "1", .months = 12, .maxQuantity = 3}},
      {"days not a number", R"({"eligible": true, "price": "1", "days": "soon", "months": 1.5})",
       GatewayTrialOffer{.price = "1"}},
      {"days past the integer range", R"({"eligible": true, "price": "1", "days": 99999999999})",
       GatewayTrialOffer{.price = "1"}},
      {"window off as text 0", R"({"eligible": true, "price": "1", "offer_window": "0"})",
       GatewayTrialOffer{.price = "1", .offerWindow = false}},
      {"window off as 0", R"({"eligible": true, "price": "1", "offer_window": 0})",
       GatewayTrialOffer{.price = "1", .offerWindow = false}},
      {"window off as text false", R"({"eligible": true, "price": "1", "offer_window": "false"})",
       GatewayTrialOffer{.price = "1", .offerWindow = false}},
      {"window on as text no", R"({"eligible": true, "price": "1", "offer_window": "no"})",
       GatewayTrialOffer{.price = "1"}},
      {"null members take defaults", R"({"eligible": true, "price": "1", "currency": null, "days": null})",
       GatewayTrialOffer{.price = "1"}},
      {"eligible as text", R"({"eligible": "true", "price": "1"})", std::nullopt},
      {"eligible as 1", R"({"eligible": 1, "price": "1"})", std::nullopt},
      {"not eligible", R"({"eligible": false, "price": "1"})", std::nullopt},
      {"no eligible", R"({"price": "1"})", std::nullopt},
      {"empty price", R"({"eligible": true, "price": ""})", std::nullopt},
      {"null price", R"({"eligible": true, "price": null})", std::nullopt},
      {"no price", R"({"eligible": true})", std::nullopt},
      {"a list", R"([{"eligible": true, "price": "1"}])", std::nullopt},
      {"a text", R"("eligible")", std::nullopt},
  };
  for (const Case& c : cases) {
    // All rows share one assertion, so the name is what tells a failing row apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GatewayTrialOffer::fromJson(js(c.body)), c.expected);
  }
}

// Follows one six-month offer through its derived names, then quotes it again for other countries
// to show that those names do not move with the country.
TEST(TrialOfferTest, NamesOfTheOffer) {
  const TrialOffer offer = TrialOffer::of({.firstCharge = "2027-02-01", .price = "4.99", .currency = "EUR", .months = 6},
                                          " ir ");
  EXPECT_EQ(offer.checkoutCountry, "IR");
  EXPECT_EQ(offer.productId(), "gateway.subscription.6m");
  EXPECT_EQ(offer.period(), "P6M");
  EXPECT_EQ(offer.priceText(), "4.99 EUR");
  EXPECT_EQ(offer.fingerprint(), "gateway|6|4.99 EUR|2027-02-01");
  EXPECT_TRUE(offer.cryptoOnly());

  // of() also takes an offer that already has a country and overwrites just that field, so an
  // offer can be quoted again without reading it anew.
  const TrialOffer elsewhere = TrialOffer::of(offer, "ru");
  EXPECT_EQ(elsewhere.checkoutCountry, "RU");
  EXPECT_FALSE(elsewhere.cryptoOnly());
  EXPECT_EQ(TrialOffer::of(elsewhere, " ir "), offer) << "the same offer, only the country changed";
  EXPECT_EQ(elsewhere.fingerprint(), offer.fingerprint()) << "the country is not part of the fingerprint";
}

TEST(TrialOfferTest, OnlyIranIsCryptoOnly) {
  // Tabs and line breaks around the code are trimmed like spaces, and the case does not matter.
  for (const char* country : {"IR", "ir", " ir ", "\tIr\n"}) EXPECT_TRUE(isCryptoOnlyCheckoutCountry(country)) << country;
  // The trimmed code is compared as a whole: "IRN" does not match by its prefix, and the blank
  // inside "I R" stays. An empty, unknown country does not restrict the payment.
  for (const char* country : {"RU", "", "IRN", "I R", "XX"}) EXPECT_FALSE(isCryptoOnlyCheckoutCountry(country)) << country;
}

}  // namespace
}  // namespace korvel::app
