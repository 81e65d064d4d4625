// What the keep-and-buy flow reads off the test drive: the price an event carries and the
// home-direct setting the user tested.

#include "app/features/nopay/checkout/keep/nopay_keep_plan_inputs.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::app {
namespace {

// Goes through the sources in order. A pair plan takes "8.99 USD" from the hint, falls back to the
// single "4.99 USD" when the hint has no pair price, and without any hint the package's own
// pricing is used.
TEST(NopayKeepPlanInputsTest, ThePriceShownIsThePairsForAPairElseTheSingleElseThePackagesAndAtMost32) {
  NopayPriceStrings prices;
  prices.inputs.hint = PriceHint::fromJson({{"route", "gateway"}, {"currency", "USD"}, {"one", "4.99"}, {"pair", "8.99"}});
  NopayPriceStrings singleOnly;
  singleOnly.inputs.hint = PriceHint::fromJson({{"route", "gateway"}, {"currency", "USD"}, {"one", "4.99"}});
  NopayOrderPlan single;
  NopayOrderPlan pair;
  pair.pair = true;
  NopayOrderPlan packaged;
  packaged.package.pricing.push_back(Pricing{.price = "3.00", .currency = "EUR"});
  NopayOrderPlan hostile;
  // 60 digits plus " EUR" make 64 characters, twice the limit, so the text must be cut to 32.
  hostile.package.pricing.push_back(Pricing{.price = std::string(60, '9'), .currency = "EUR"});

  EXPECT_EQ(nopayPriceShown(prices, pair), std::optional<std::string>("8.99 USD"));
  EXPECT_EQ(nopayPriceShown(singleOnly, pair), std::optional<std::string>("4.99 USD")) << "no pair price: the single";
  EXPECT_EQ(nopayPriceShown(prices, single), std::optional<std::string>("4.99 USD"));
  EXPECT_EQ(nopayPriceShown(std::nullopt, packaged), std::optional<std::string>("3.00 EUR"));
  // With neither a hint nor package pricing the answer is none, not an empty text.
  EXPECT_EQ(nopayPriceShown(std::nullopt, NopayOrderPlan{}), std::nullopt);
  ASSERT_TRUE(nopayPriceShown(std::nullopt, hostile));
  EXPECT_EQ(nopayPriceShown(std::nullopt, hostile)->size(), 32u);
}

// A usable home country wins over the cart and takes its on flag from localDirect: " ru " is
// trimmed and upper-cased to RU. "unknown" and an empty code fall back to the cart with the cart's
// own flag, so TR stays on although localDirect is false. Without a cart the answer is none.
TEST(NopayKeepPlanInputsTest, TheTestedDirectSettingIsTheViewsHomeCountryElseTheCarts) {
  NopayTestCart cart;
  cart.direct = CarryoverDirect{.country = "TR", .on = true};
  struct Case {
    const char* home;
    bool localDirect;
    bool withCart;
    std::optional<CarryoverDirect> expected;
  };
  const Case cases[] = {
      {" ru ", false, true, CarryoverDirect{.country = "RU", .on = false}},
      {"RU", true, false, CarryoverDirect{.country = "RU", .on = true}},
      {"unknown", true, true, CarryoverDirect{.country = "TR", .on = true}},
      {"", false, true, CarryoverDirect{.country = "TR", .on = true}},
      {"", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    NopayHomeView view;
    view.homeCountryCode = c.home;
    view.localDirect = c.localDirect;
    EXPECT_EQ(nopayTestedDirect(view, c.withCart ? std::optional<NopayTestCart>(cart) : std::nullopt), c.expected)
        << "home '" << c.home << "'";
  }
}

}  // namespace
}  // namespace korvel::app
