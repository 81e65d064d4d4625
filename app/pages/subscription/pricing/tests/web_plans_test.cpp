// The page's gateway plans and terms: which prices are plans on each tariff, which one is
// selected, the term a page starts on, the plan a trial is quoted on, and the trial offer in
// play with its shared form.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/pricing/tests/detached_page.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_plans.h"

namespace korvel::app {
namespace {

using namespace pricing_testing;

TEST(WebPlansTest, MonthsCountYearlyPeriodsAndAnUnreadableTermAsOne) {
  // The number is read first and multiplied afterwards: "abc" counts as 1, so with "year" it gives
  // 1 x 12 = 12. A term of "0" also counts as 1, so a plan never has zero months here.
  struct Case {
    std::string term;
    std::string period;
    int months;
  } cases[] = {{"12", "month", 12}, {"1", "year", 12}, {"1", "Yearly", 12}, {"3", "months", 3},
               {"abc", "month", 1}, {"abc", "year", 12}, {"", "month", 1},  {"0", "month", 1}};
  for (const Case& c : cases) {
    Pricing p;
    p.term = c.term;
    p.period = c.period;
    EXPECT_EQ(pricingMonths(p), c.months) << c.term << " " << c.period;
  }
}

TEST(WebPlansTest, FormatSharedCatalogPriceDropsTrailingZerosOnlyAfterAPoint) {
  // "5.00" loses its zeros and then the bare point; "0.0" becomes "0" the same way. Without a
  // point nothing is cut, otherwise "100" would shrink to "1". In "2.05" the zero is not trailing,
  // and text that is no number passes through.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"4.50", "4.5"}, {"5.00", "5"}, {" 10 ", "10"}, {"100", "100"}, {"0.0", "0"}, {"2.05", "2.05"},
               {"abc", "abc"}};
  for (const Case& c : cases) EXPECT_EQ(formatSharedCatalogPrice(c.in), c.out) << c.in;
}

class PagePlansTest : public ::testing::Test {
 protected:
  // 1 year, 1 month and 3 months (in that order, unsorted), the year without a shared quote.
  static SubscriptionPageProps props() {
    // Each plan stands for one shared-tariff case: "m1" has a quote on sale, "m3" a quote with a
    // price that is not on sale, and "y1" none. Many expectations below rest on these differences.
    return {.package = packageWith({plan("y1", "96.00", 1, "year"), plan("m1", "10.00", 1, "month", "USD", sharedQuote("4.50")),
                                    plan("m3", "27.00", 3, "month", "USD", sharedQuote("12.00", /*available=*/false))})};
  }
};

TEST_F(PagePlansTest, PersonalPlansAreSortedByMonthsAndSharedOnesNeedAQuoteOnSale) {
  DetachedPage page(props());
  // Sorted by 1, 3 and 12 months; comparing the raw term numbers would tie "y1" with "m1".
  EXPECT_EQ(idsOf(webPlans(*page)), (std::vector<std::string>{"m1", "m3", "y1"}));

  page->_sharedTier = true;
  const std::vector<Pricing> shared = webPlans(*page);
  // ASSERT, because front() on an empty list is undefined behaviour.
  ASSERT_EQ(idsOf(shared), (std::vector<std::string>{"m1"}));
  EXPECT_EQ(shared.front().price, "4.50") << "a shared plan carries the quote's price";

  // The page's own pricing replaces the package's.
  page->_webPricing = std::vector<Pricing>{plan("x6", "50", 6, "month", "USD", sharedQuote("20"))};
  // The page is still on the shared tariff, so "x6" appears thanks to its own quote. "m1" is gone
  // although its quote is on sale: the override is not merged with the package.
  EXPECT_EQ(idsOf(webPlans(*page)), (std::vector<std::string>{"x6"}));
}

TEST_F(PagePlansTest, APendingSharedPaymentKeepsItsPlanWhileItsQuoteHasAPrice) {
  SubscriptionPageProps withPending = props();
  PendingOrder order;
  order.invoiceId = "inv-7";
  // The order points at the plan whose quote is off sale but still has a price (12.00), which is
  // enough to keep it listed. "y1" stays out, having neither a quote nor the order.
  order.pricingId = "m3";
  order.vpnTier = "shared";
  withPending.pendingPayment = PendingPayment{.tier = "shared", .invoiceId = "inv-7", .order = order};
  DetachedPage page(withPending);
  page->_sharedTier = true;
  EXPECT_EQ(idsOf(webPlans(*page)), (std::vector<std::string>{"m1", "m3"}));
}

TEST_F(PagePlansTest, TheSelectedPlanIsTheChosenOneElseTheDefaultTermElseTheShortest) {
  DetachedPage page(props());
  page->_webRoute = true;
  // ASSERT, because the lines below dereference the optional.
  ASSERT_TRUE(selectedWebPlan(*page));
  EXPECT_EQ(selectedWebPlan(*page)->pricingId, "m1") << "a new page starts on one month";
  page->_selectedPricingId = "m3";
  EXPECT_EQ(selectedWebPlan(*page)->pricingId, "m3");
  // An id that no plan holds is not an error; the choice falls through to the default term, one
  // month here.
  page->_selectedPricingId = "gone";
  EXPECT_EQ(selectedWebPlan(*page)->pricingId, "m1");

  SubscriptionPageProps annual = props();
  // Matches "y1" because 1 year counts as 12 months.
  annual.initialTermMonths = 12;
  DetachedPage opened(annual);
  EXPECT_EQ(selectedWebPlan(*opened)->pricingId, "y1");
  annual.initialTermMonths = 6;
  DetachedPage noSuchTerm(annual);
  EXPECT_EQ(selectedWebPlan(*noSuchTerm)->pricingId, "m1") << "without that term: the shortest plan";

  // Without any plans the result is empty, so callers must check it before reading a plan.
  DetachedPage empty;
  EXPECT_FALSE(selectedWebPlan(*empty));
  // Searches the plans by months and ignores the selection, which still holds the id "gone" at
  // this point.
  EXPECT_EQ(getPricingIdForDuration(*page, 12), "y1");
  EXPECT_EQ(getPricingIdForDuration(*page, 6), "");
}

TEST_F(PagePlansTest, TheDefaultTermFollowsTheFirstRuleThatApplies) {
  // `autoSpring` on its own leads to 12 months. The first four rows therefore use it as
  // background: their 6, 3, 1 and 1 show that an earlier rule won over the promo.
  const json::Json autoYear25{{"ui_policy", {{"auto_promo_code", "year25"}, {"auto_year25_enabled", true}}}};
  const json::Json autoSpring{{"ui_policy", {{"auto_promo_code", "SPRING30"}, {"auto_year25_enabled", true}}}};
  const json::Json upsellThree{{"ui_policy", {{"upsell_default_term_months", 3}, {"auto_year25_enabled", false}}}};
  struct Case {
    const char* name;
    std::optional<int> initialTerm;
    std::optional<int> pendingTerm;
    bool webRoute;
    bool shared;
    std::optional<int> exitServiceId;
    json::Json capabilities;
    int months;
  } cases[] = {
      {"opener's term first", 6, 3, true, false, std::nullopt, autoSpring, 6},
      {"pending payment's term", std::nullopt, 3, true, false, std::nullopt, autoSpring, 3},
      {"off the web route", std::nullopt, std::nullopt, false, false, std::nullopt, autoSpring, 1},
      {"an entry for an exit", std::nullopt, std::nullopt, true, false, 42, autoSpring, 1},
      {"the upsell's term", std::nullopt, std::nullopt, true, false, std::nullopt, upsellThree, 3},
      {"an automatic promo", std::nullopt, std::nullopt, true, false, std::nullopt, autoSpring, 12},
      {"an annual-only promo, personal", std::nullopt, std::nullopt, true, false, std::nullopt, autoYear25, 1},
      {"an annual-only promo, shared", std::nullopt, std::nullopt, true, true, std::nullopt, autoYear25, 1},
      {"no capabilities", std::nullopt, std::nullopt, true, false, std::nullopt, nullptr, 1},
  };
  for (const Case& c : cases) {
    SubscriptionPageProps p = props();
    p.initialTermMonths = c.initialTerm;
    // Only a row with a pending term gets a pending payment, so the other rows cannot be decided
    // by that rule.
    if (c.pendingTerm) p.pendingPayment = PendingPayment{.invoiceId = "inv", .termMonths = c.pendingTerm};
    p.exitServiceId = c.exitServiceId;
    DetachedPage page(p);
    page->_webRoute = c.webRoute;
    page->_sharedTier = c.shared;
    // The row with a null JSON leaves the capabilities unset, which must give one month just like
    // capabilities without a usable rule.
    if (!c.capabilities.is_null()) page->_freeCapabilities = FreeVpnCapabilities::fromJson(c.capabilities);
    EXPECT_EQ(defaultGatewayTermMonths(*page), c.months) << c.name;
  }
}

TEST_F(PagePlansTest, ATrialIsQuotedOnTheMonthlyPlanUntilATermIsChosen) {
  DetachedPage page(props());
  page->_webRoute = true;
  // A selected id alone does not count as a chosen term; `_termPicked` is what makes the trial
  // follow it, as the second half shows.
  page->_selectedPricingId = "y1";
  EXPECT_EQ(gatewayTrialPlan(*page)->pricingId, "m1");
  EXPECT_FALSE(trialQuoteMonths(*page));
  page->_termPicked = true;
  EXPECT_EQ(gatewayTrialPlan(*page)->pricingId, "y1");
  EXPECT_EQ(trialQuoteMonths(*page), 12);
  page->_selectedPricingId = "m1";
  EXPECT_FALSE(trialQuoteMonths(*page)) << "a one-month term needs no quote of its own";

  // "y1" has the term 1 but a yearly period, so it is not taken for a monthly plan. After sorting,
  // 3 months come before 12, which makes "m3" the first.
  DetachedPage noMonthly({.package = packageWith({plan("y1", "96", 1, "year"), plan("m3", "27", 3)})});
  EXPECT_EQ(gatewayTrialPlan(*noMonthly)->pricingId, "m3") << "the first plan after sorting";
}

TEST_F(PagePlansTest, APickedPlanTheSharedTariffLacksLeavesTheTrialOnTheMonthlyPlan) {
  // A personal 3-month plan picked, then shared seats, whose 3-month quote is not on sale, with
  // the inline trial selected: the selection falls to the default term, which asks whether the
  // form's trial is on, which needs the trial's plan; that plan must not go back to the
  // selection.
  DetachedPage page(props());
  page->_webRoute = true;
  page->_recurringLoaded = true;
  page->_selectedPricingId = "m3";
  page->_termPicked = true;
  page->_sharedTier = true;
  page->_inlineTrialOffer = TrialOffer{.price = "10", .currency = "USD"};
  page->_trialSelected = true;
  // The shared plans hold only "m1", so the picked "m3" counts as no choice. Asking
  // selectedWebPlan here instead would lead through the default term and the trial back to this
  // function, and the calls would never end.
  EXPECT_EQ(gatewayTrialPlan(*page)->pricingId, "m1");
  EXPECT_EQ(selectedWebPlan(*page)->pricingId, "m1");
  ASSERT_TRUE(sharedInlineOffer(*page));
  // The price comes from the quote of "m1" ("4.50" in short form), not from the inline offer's
  // "10".
  EXPECT_EQ(sharedInlineOffer(*page)->price, "4.5");

  // The opener's term chooses when no plan was picked.
  SubscriptionPageProps quarterly = props();
  quarterly.initialTermMonths = 12;
  DetachedPage opened(quarterly);
  // `_termPicked` is not set here: the opener's term alone counts as a chosen term, so the trial
  // follows the selected 12-month plan instead of the monthly one.
  EXPECT_EQ(gatewayTrialPlan(*opened)->pricingId, "y1");
}

TEST_F(PagePlansTest, OnlyTheGoogleMethodOnTheWebRouteCountsAsTheStoreRoute) {
  DetachedPage page(props());
  // An unset route is a third state, distinct from false: only an explicit false means off the web
  // route.
  EXPECT_FALSE(storeRouteSelected(*page)) << "unset route";
  page->_webRoute = false;
  EXPECT_TRUE(storeRouteSelected(*page));
  page->_webRoute = true;
  EXPECT_FALSE(storeRouteSelected(*page));
  page->_webMethod = "googlepay";
  EXPECT_TRUE(storeRouteSelected(*page));
}

class TrialInPlayTest : public PagePlansTest {
 protected:
  // The default quantity of 2 lies below the quote's 5, so a test can make either side the smaller
  // one. The other fields are filled so that a test can see them carried over.
  static TrialOffer offer(const std::string& currency = "USD", int maxQuantity = 2) {
    TrialOffer o;
    o.days = 3;
    o.firstCharge = "2027-01-04";
    o.price = "10.00";
    o.currency = currency;
    o.maxQuantity = maxQuantity;
    o.trialAb = "b";
    o.checkoutCountry = "DE";
    return o;
  }
};

TEST_F(TrialInPlayTest, TheSharedFormNeedsAMonthlyTrialQuoteInDollarsMatchingTheOffer) {
  DetachedPage page(props());
  page->_webRoute = true;
  // Lower-case "usd" still matches the quote, and the result takes the quote's spelling "USD".
  const std::optional<TrialOffer> shared = sharedTrialOfferFrom(*page, offer("usd", 2));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->price, "4.5");
  EXPECT_EQ(shared->currency, "USD");
  EXPECT_EQ(shared->months, 1);
  EXPECT_EQ(shared->maxQuantity, 2) << "the smaller of the offer's 2 and the quote's 5";
  EXPECT_EQ(shared->days, 3);
  EXPECT_EQ(shared->firstCharge, "2027-01-04");
  EXPECT_EQ(shared->trialAb, "b");
  EXPECT_EQ(shared->checkoutCountry, "DE");
  EXPECT_EQ(sharedTrialOfferFrom(*page, offer("USD", 9))->maxQuantity, 5);

  EXPECT_FALSE(sharedTrialOfferFrom(*page, offer("EUR"))) << "an offer in euros has no shared form";
  EXPECT_FALSE(sharedTrialOfferFrom(*page, std::nullopt));
  // The page is on the personal tariff, whose plans include "m3" and "y1", so these picks count
  // and their missing quotes decide. On the shared tariff both ids would count as no choice, and
  // the trial would fall back to "m1".
  page->_termPicked = true;
  page->_selectedPricingId = "m3";
  EXPECT_FALSE(sharedTrialOfferFrom(*page, offer())) << "the chosen plan's quote is not on sale";
  page->_selectedPricingId = "y1";
  EXPECT_FALSE(sharedTrialOfferFrom(*page, offer())) << "the chosen plan has no quote";
}

TEST_F(TrialInPlayTest, TheOpenersOfferLeadsUntilWithdrawnThenTheAcceptedInlineOffer) {
  SubscriptionPageProps withOffer = props();
  // Euros tell the opener's offer apart from the accepted one in dollars, so the comparisons show
  // which of the two is in play.
  withOffer.trialOffer = offer("EUR");
  DetachedPage page(withOffer);
  page->_webRoute = true;
  page->_acceptedTrial = offer();
  // An empty optional never equals an offer, so this comparison also covers the missing case and
  // needs no ASSERT before it.
  EXPECT_EQ(trialOffer(*page), offer("EUR"));
  EXPECT_FALSE(inlineTrialInForm(*page)) << "the opener's offer is still in force";
  EXPECT_TRUE(explicitTrialRequested(*page));
  // The accepted dollar offer would have a shared form, but it does not step in while the opener's
  // offer is in force.
  page->_sharedTier = true;
  EXPECT_FALSE(trialOffer(*page)) << "no shared form of an offer in euros";
  page->_sharedTier = false;
  page->_widgetTrialWithdrawn = true;
  EXPECT_FALSE(trialOffer(*page)) << "a withdrawn opener's offer takes the inline one with it";

  // A page that never had an opener's offer, unlike one whose offer was withdrawn, lets the
  // accepted inline offer through.
  DetachedPage inlineOnly(props());
  inlineOnly->_webRoute = true;
  EXPECT_FALSE(trialOffer(*inlineOnly));
  EXPECT_FALSE(explicitTrialRequested(*inlineOnly));
  inlineOnly->_acceptedTrial = offer();
  EXPECT_EQ(trialOffer(*inlineOnly), offer());
  EXPECT_TRUE(inlineTrialInForm(*inlineOnly));
  EXPECT_TRUE(explicitTrialRequested(*inlineOnly));

  // The card reads `_inlineTrialOffer`, while the form reads `_acceptedTrial`; they are separate
  // fields, so accepting an offer does not fill the card in this test.
  inlineOnly->_inlineTrialOffer = offer();
  EXPECT_EQ(cardOffer(*inlineOnly), offer());
  inlineOnly->_sharedTier = true;
  ASSERT_TRUE(cardOffer(*inlineOnly));
  EXPECT_EQ(cardOffer(*inlineOnly)->price, "4.5");
  // On the shared tariff the card shows exactly the derived shared offer, so both must agree in
  // every field that TrialOffer compares.
  EXPECT_EQ(sharedInlineOffer(*inlineOnly), cardOffer(*inlineOnly));
}

}  // namespace
}  // namespace korvel::app
