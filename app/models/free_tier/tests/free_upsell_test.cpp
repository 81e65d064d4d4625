// The free tier's upgrade offer and presentation policy as the capabilities reply carries them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/models/free_tier/free_upsell.h"

namespace korvel::app {
namespace {

// Stays optional because fromJson gives none for a value that is not an object; the tests check
// that before they read members.
std::optional<FreeUpsell> upsell(const std::string& text) { return FreeUpsell::fromJson(json::Json::parse(text)); }
FreeUIPolicy policy(const std::string& text) { return FreeUIPolicy::fromJson(json::Json::parse(text)); }

// The first reply holds usable values, many padded with spaces or in the wrong case; the second
// holds values of a wrong type or out of range. Those fall back one by one and do not void the
// offer.
TEST(FreeUpsellTest, ReadsEveryMemberByItsRule) {
  const auto u = upsell(R"({"trial_available": true, "currency": " rub ", "shared_month": " 299 ₽ ", "shared_year": "2 990 ₽",
      "shared_year_per_month": "249 ₽", "personal_month": "$4.99", "exit_country": " de ", "exit_city_id": 21,
      "exit_city": " Frankfurt ", "usd_rub_rate": 95, "first_hour_promo_code": " start20 ", "first_hour_discount_pct": 20,
      "first_hour_offer_until": " 2026-12-20T12:00:00Z ", "active_days": 4, "suppress_upsell": true, "other": 1})");
  ASSERT_TRUE(u);
  EXPECT_TRUE(u->trialAvailable);
  // Codes are trimmed and put in capitals, so " rub " becomes "RUB" and " start20 " becomes
  // "START20"; the city name and the date are just trimmed.
  EXPECT_EQ(u->currency, "RUB");
  EXPECT_EQ(u->sharedMonth, "299 ₽");
  EXPECT_EQ(u->exitCountry, "DE");
  EXPECT_EQ(u->exitCityId, 21);
  EXPECT_EQ(u->exitCity, "Frankfurt");
  EXPECT_EQ(u->usdRubRate, 95.0);
  EXPECT_EQ(u->firstHourPromoCode, "START20");
  EXPECT_EQ(u->firstHourDiscountPct, 20);
  EXPECT_EQ(u->firstHourOfferUntil, "2026-12-20T12:00:00Z");
  EXPECT_EQ(u->activeDays, 4);
  EXPECT_TRUE(u->suppressUpsell);
  // A sum is given only when its price fits the account's currency: for RUB the "299 ₽" passes and
  // "$4.99" does not. SumsAndTheirRemoval shows the same dollar price passing for USD.
  EXPECT_EQ(u->sharedMonthSum(), "299 ₽");
  EXPECT_EQ(u->personalMonthSum(), std::nullopt) << "a dollar price for a ruble account";

  const auto blank = upsell(R"({"trial_available": "true", "exit_country": "DEU", "exit_city_id": 0, "active_days": -1,
      "first_hour_discount_pct": 0, "suppress_upsell": 1, "currency": 5})");
  ASSERT_TRUE(blank);
  EXPECT_FALSE(blank->trialAvailable);
  // "DEU" has three letters, so the country is left empty, not cut to two.
  EXPECT_EQ(blank->exitCountry, "");
  EXPECT_EQ(blank->exitCityId, 0);
  EXPECT_EQ(blank->activeDays, 0);
  EXPECT_EQ(blank->firstHourDiscountPct, 0);
  // The number 1 is not taken for true, and neither is the text "true" above.
  EXPECT_FALSE(blank->suppressUpsell);
  EXPECT_EQ(blank->currency, "");
  EXPECT_FALSE(upsell("[]"));
  EXPECT_FALSE(upsell("null"));
}

// A rate counts only as a finite number above 0, whole or fractional. Texts, booleans, null, zero
// and negative numbers give 0, which stands for no rate.
TEST(FreeUpsellTest, TheRateRule) {
  struct Case {
    json::Json value;
    double rate;
  } cases[] = {
      {json::Json(95), 95.0},  {json::Json(95.5), 95.5}, {json::Json("95.5"), 0}, {json::Json(0), 0},
      {json::Json(-3), 0},     {json::Json(true), 0},    {json::Json(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeUpsell::_rate(c.value), c.rate) << c.value.dump();
  // JSON text cannot express infinity, so this value is built directly and kept out of the table.
  EXPECT_EQ(FreeUpsell::_rate(json::Json(std::numeric_limits<double>::infinity())), 0);
}

TEST(FreeUpsellTest, SumsAndTheirRemoval) {
  const auto perMonthOnly = upsell(R"({"shared_year_per_month": "$2", "usd_rub_rate": 90, "exit_city": "Paris"})");
  ASSERT_TRUE(perMonthOnly);
  EXPECT_TRUE(perMonthOnly->hasSums()) << "the per-month price of the yearly plan counts";
  // withoutSums returns a changed copy. The exchange rate is cleared along with the prices
  // although it does not count as a sum by itself.
  const FreeUpsell stripped = perMonthOnly->withoutSums();
  EXPECT_FALSE(stripped.hasSums());
  EXPECT_EQ(stripped.usdRubRate, 0);
  EXPECT_EQ(stripped.exitCity, "Paris") << "everything else stays";
  EXPECT_FALSE(upsell(R"({"usd_rub_rate": 90})")->hasSums()) << "the rate is no sum";
  EXPECT_EQ(upsell(R"({"currency": "USD", "personal_month": "$4.99"})")->personalMonthSum(), "$4.99");
}

// Words from a fixed set are trimmed and lower-cased before they are compared, so " TOP_CARD "
// reads as "top_card". The promo code goes to capitals instead, and the experiment arm is just
// trimmed.
TEST(FreeUIPolicyTest, EachMemberByItsRule) {
  const FreeUIPolicy read = policy(R"({"show_with_trial": true, "unconfigured_card_mode": " TOP_CARD ",
      "configured_card_position": "before_paid", "location_picker_free_position": "Bottom", "upsell_home_strip": false,
      "upsell_card_position": "bottom", "upsell_speed_mbps": 250, "pre_connect_offer_enabled": true,
      "pre_offer_primary_tier": " Shared ", "upsell_default_term_months": 6, "upsell_promo_code": " spring20 ",
      "collapsed_upsell_enabled": true, "experiment_arm": " b "})");
  EXPECT_TRUE(read.showWithTrial);
  EXPECT_EQ(read.unconfiguredCardMode, "top_card");
  EXPECT_EQ(read.configuredCardPosition, "before_paid");
  EXPECT_EQ(read.locationPickerFreePosition, "bottom");
  EXPECT_FALSE(read.upsellHomeStrip);
  EXPECT_EQ(read.upsellCardPosition, "bottom");
  // The policy text does not mention this member; a position other than "off" leaves the card on
  // by default.
  EXPECT_TRUE(read.upsellCardEnabled);
  EXPECT_EQ(read.upsellSpeedMbps, 250);
  EXPECT_TRUE(read.preConnectOfferEnabled);
  EXPECT_EQ(read.preOfferPrimaryTier, "shared");
  EXPECT_EQ(read.upsellDefaultTermMonths, 6);
  EXPECT_EQ(read.upsellPromoCode, "SPRING20");
  EXPECT_TRUE(read.collapsedUpsellEnabled);
  EXPECT_EQ(read.experimentArm, "b");

  // Each value here is of a wrong type or outside the allowed set, such as a term of 2 months or a
  // speed of 0. Comparing whole objects also catches a bad value that leaks into another member.
  const FreeUIPolicy defaults = policy(R"({"unconfigured_card_mode": "side", "configured_card_position": 3,
      "upsell_speed_mbps": 0, "pre_offer_primary_tier": "team", "upsell_default_term_months": 2, "upsell_home_strip": "no",
      "show_with_trial": 1})");
  EXPECT_EQ(defaults, policy("{}")) << "values not allowed take their defaults";
}

// The position "off" wins over an explicit true. An unknown position falls back to "top", while a
// real false hides the card but keeps its position.
TEST(FreeUIPolicyTest, TheCardFollowsItsPosition) {
  struct Case {
    const char* json;
    bool enabled;
    const char* position;
  } cases[] = {
      {R"({})", true, "top"},
      {R"({"upsell_card_position": "OFF", "upsell_card_enabled": true})", false, "off"},
      {R"({"upsell_card_position": "off"})", false, "off"},
      {R"({"upsell_card_position": "middle"})", true, "top"},
      {R"({"upsell_card_position": "bottom", "upsell_card_enabled": false})", false, "bottom"},
      {R"({"upsell_card_enabled": "no"})", true, "top"},
  };
  for (const Case& c : cases) {
    const FreeUIPolicy read = policy(c.json);
    EXPECT_EQ(read.upsellCardEnabled, c.enabled) << c.json;
    EXPECT_EQ(read.upsellCardPosition, c.position) << c.json;
  }
}

TEST(FreeUIPolicyTest, PromoCodesAndTheBuiltInPolicy) {
  // The word "none" means no code in any case and with spaces around it, just like an empty text
  // or a number.
  for (const char* none : {R"({"upsell_promo_code": ""})", R"({"upsell_promo_code": " none "})",
                           R"({"upsell_promo_code": "NONE"})", R"({"upsell_promo_code": 20})"}) {
    EXPECT_EQ(policy(none).upsellPromoCode, std::nullopt) << none;
  }
  // A policy that is not an object gives the built-in policy, which differs from the defaults of
  // an empty object: here the card sits at "bottom", there at "top".
  const FreeUIPolicy builtIn = FreeUIPolicy::fromJson(json::Json("not an object"));
  EXPECT_EQ(builtIn, FreeUIPolicy::builtIn());
  EXPECT_EQ(builtIn.upsellCardPosition, "bottom");
  EXPECT_TRUE(builtIn.upsellCardEnabled);
  EXPECT_EQ(builtIn.unconfiguredCardMode, "below_cta");
  EXPECT_EQ(builtIn.locationPickerFreePosition, "hidden");
  EXPECT_EQ(builtIn.autoPromoCode, FreeUIPolicy::kBuiltInAutoPromoCode);
  // Pins just the length, so another built-in code of six characters would pass too.
  EXPECT_EQ(std::string(FreeUIPolicy::kBuiltInAutoPromoCode).size(), 6u);
}

}  // namespace
}  // namespace korvel::app
