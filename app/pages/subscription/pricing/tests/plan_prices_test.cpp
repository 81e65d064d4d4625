// The price arithmetic of the plan buttons: the shown price for one or several locations, the
// per-month and saving line, and the plan that gets the best-value badge.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/pricing/plan_prices.h"
#include "app/pages/subscription/pricing/plan_selection.h"
#include "app/pages/subscription/pricing/tests/detached_page.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {
namespace {

using namespace pricing_testing;
namespace l10n = toolkit::l10n;

// Holds just the two texts the value line needs, with an empty fallback table, so the expected
// strings depend on nothing else.
l10n::Localizations texts() {
  return l10n::Localizations(
      l10n::Locale("en"),
      l10n::Translations::parse(R"({"annual_per_month": "{price}/mo", "annual_saving": "save {percent}%"})"),
      l10n::Locale("en"), l10n::Translations());
}

TEST(PlanPricesTest, TheYearAtNinetySixAgainstTenAMonthSavesNineteenPercentAndIsTheBestValue) {
  // Per month these cost 10, 30 / 3 = 10 and 96 / 12 = 8, so only the year is cheaper than the
  // monthly plan.
  const std::vector<Pricing> plans{plan("m1", "10.00", 1), plan("m3", "30.00", 3), plan("y1", "96.00", 1, "year")};
  const std::optional<Pricing> best = webBestValue(plans);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->pricingId, "y1");
  // 1 - 96 / 120 is 0.19999... in double precision: the floor is 19, not 20.
  EXPECT_EQ(termValue(texts(), "96.00", "USD", webMonthlyPrice(plans, plans[2]), 12), "$8.00/mo \u00B7 save 19%");
  EXPECT_FALSE(termValue(texts(), "30.00", "USD", webMonthlyPrice(plans, plans[1]), 3))
      << "three months at three times the monthly price save nothing";
  EXPECT_FALSE(termValue(texts(), "10.00", "USD", webMonthlyPrice(plans, plans[0]), 1));
  EXPECT_FALSE(termValue(texts(), "n/a", "USD", std::string("10"), 12));
  EXPECT_FALSE(termValue(texts(), "96", "USD", std::nullopt, 12));
}

TEST(PlanPricesTest, WithoutAMonthlyPlanInTheSameCurrencyNoPlanSavesAnything) {
  // The monthly plan is in EUR and the year in USD: 10.00 and 8.00 a month must not be compared
  // across currencies, so the year has no monthly price to measure against.
  const std::vector<Pricing> plans{plan("m1", "10.00", 1, "month", "EUR"), plan("y1", "96.00", 1, "year", "USD")};
  EXPECT_FALSE(webMonthlyPrice(plans, plans[1]));
  EXPECT_FALSE(webBestValue(plans));
  EXPECT_EQ(webMonthlyPrice(plans, plans[0]), "10.00");
}

TEST(PlanPricesTest, EqualMonthlyPricesGiveTheBadgeToTheLongerTerm) {
  // 48 / 6 and 96 / 12 are both 8 a month, a tie that the term has to break. "y1" is given as 12
  // months here, not as one year.
  const std::vector<Pricing> plans{plan("m1", "10", 1), plan("m6", "48", 6), plan("y1", "96", 12)};
  EXPECT_EQ(webBestValue(plans)->pricingId, "y1");
}

TEST(PlanPricesTest, ThePriceOnAButtonFollowsTheTariffAndTheLocationCount) {
  DetachedPage page;
  struct Case {
    const char* price;
    bool shared;
    int count;
    const char* shown;
  } cases[] = {
      {"9.99", false, 3, "29.97 USD"}, {"96.00", false, 1, "96 USD"},  {" 9.5 ", false, 1, "9.50 USD"},
      {"5.50", true, 1, "5.5 USD"},    {"5.00", true, 1, "5 USD"},     {"5.50", true, 2, "11 USD"},
      {"n/a", false, 1, "n/a USD"},    {"n/a", false, 2, "0 USD"},     {"7.499", false, 1, "7.50 USD"},
  };
  for (const Case& c : cases) {
    page->_sharedTier = c.shared;
    EXPECT_EQ(webPlanPriceText(*page, plan("p", c.price, 1), c.count), c.shown) << c.price << " x" << c.count;
  }
}

TEST(PlanPricesTest, TheAmountOfAPlanIsForTheLocationsOfTheCurrentMode) {
  DetachedPage page;
  page->_webRecurring = true;
  page->_webQuantity = 3;
  EXPECT_EQ(webLocationCount(*page), 3);
  EXPECT_EQ(webPlanAmount(*page, "9.99"), "29.97");
  // Unlike the button text above, the amount keeps unreadable text as it is even for three
  // locations.
  EXPECT_EQ(webPlanAmount(*page, "n/a"), "n/a");
  page->_webQuantity = 1;
  EXPECT_EQ(webPlanAmount(*page, "9.99"), "9.99");
  // `webTotal` takes the count as an argument, so the quantity of 1 left on the page does not
  // matter: 9.99 * 3 = 29.97.
  EXPECT_EQ(webTotal(plan("p", "9.99", 1), 3), "29.97");
}

TEST(PlanPricesTest, GatewayPlanProductIdsNameTheModeAndTheTerm) {
  // A single month is written without its number, "month", while longer terms carry it,
  // "12months".
  EXPECT_EQ(gatewayPlanProductId(true, 12), "app.korvelvpn.subscription.12months");
  EXPECT_EQ(gatewayPlanProductId(false, 1), "app.korvelvpn.purchase.month");
  EXPECT_EQ(gatewayPlanProductId(true, 1), "app.korvelvpn.subscription.month");
}

}  // namespace
}  // namespace korvel::app
