/*
 * Checks the offer's arithmetic and its conditions without drawing anything, then the row that
 * names the tested place. Small builders make a pair plan from a few quotes, and a table compares
 * whole answers, key and arguments together. Separate tests cover when no offer is made and which
 * of the three pricing lists is used.
 */
#include "app/features/nopay/checkout/card/nopay_shared_exit_offer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/checkout/card/nopay_checkout_card.h"

namespace korvel::app {
namespace {

// The ordinary price is 99 in dollars throughout, so a line that took its price or currency from
// the pricing and not from the shared quote would fail.
Pricing quote(const char* term, const char* period, const char* price, const char* currency = "USD",
              bool available = true) {
  Pricing p;
  p.term = term;
  p.period = period;
  p.price = "99";
  p.currency = "USD";
  p.sharedVpn = SharedVpnQuote{.price = price, .currency = currency, .available = available};
  return p;
}

NopayOrderPlan pairPlan(std::vector<Pricing> exitPricing) {
  auto exitOnly = std::make_shared<NopayOrderPlan>();
  exitOnly->package.pricing = std::move(exitPricing);
  NopayOrderPlan plan;
  plan.pair = true;
  plan.exitOnly = exitOnly;
  return plan;
}

// The page's own short form, as the purchase page hands it in.
std::string shortPrice(std::string_view price) {
  // Cuts zeros only behind a decimal point: "2.50" becomes "2.5" and "6.00" becomes "6", while
  // "10" stays whole.
  std::string s(price);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    // Once the zeros of "6.00" are gone, "6." is left, so the point goes too.
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

TEST(NopaySharedExitOfferTest, QuotesMonthlyAndYearlyPrices) {
  struct Case {
    const char* name;
    std::vector<Pricing> pricing;
    std::optional<NopaySharedExitOfferLine> line;
  };
  // In the first case 23.90 / 12 is 1.9917, shown as "1.99", while the year goes through the short
  // form as "23.9". In the euro case 18 / 12 gives "1.50", and " eur" is trimmed and put in upper
  // case.
  const std::vector<Case> cases = {
      {"1, 3 and 12 months in any order: month from the 1-month quote, from = year / 12",
       {quote("12", "month", "23.90"), quote("3", "month", "6.00"), quote("1", "month", "2.50")},
       NopaySharedExitOfferLine{"nopay.a4.shared_exit_offer",
                                {{"from", "$1.99"}, {"year", "$23.9"}, {"month", "$2.5"}}}},
      {"a yearly period counts as 12 months",
       {quote("1", "Years", "24"), quote("1", "month", "3")},
       NopaySharedExitOfferLine{"nopay.a4.shared_exit_offer", {{"from", "$2.00"}, {"year", "$24"}, {"month", "$3"}}}},
      {"only 6 and 3 months: the shortest quote is the month text",
       {quote("6", "month", "10"), quote("3", "month", "5.50")},
       NopaySharedExitOfferLine{"nopay.a4.shared_exit_offer_monthly", {{"month", "$5.5"}}}},
      {"a yearly price of 0 gives the monthly line",
       {quote("1", "month", "2"), quote("12", "month", "0")},
       NopaySharedExitOfferLine{"nopay.a4.shared_exit_offer_monthly", {{"month", "$2"}}}},
      {"a yearly price that is no number gives the monthly line",
       {quote("1", "month", "2"), quote("12", "month", "free")},
       NopaySharedExitOfferLine{"nopay.a4.shared_exit_offer_monthly", {{"month", "$2"}}}},
      {"a term that is no integer counts as one month",
       {quote("x", "month", "4"), quote("3", "month", "9")},
       NopaySharedExitOfferLine{"nopay.a4.shared_exit_offer_monthly", {{"month", "$4"}}}},
      {"euro quotes carry the code after the amount",
       {quote("1", "month", "2.00", " eur"), quote("12", "month", "18", "eur")},
       NopaySharedExitOfferLine{"nopay.a4.shared_exit_offer",
                                {{"from", "1.50 EUR"}, {"year", "18 EUR"}, {"month", "2 EUR"}}}},
      {"unavailable and blank quotes are no candidates",
       {quote("1", "month", "2", "USD", false), quote("12", "month", "  ")},
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Kept in a local because the inputs hold just a pointer to the plan.
    const NopayOrderPlan plan = pairPlan(c.pricing);
    EXPECT_EQ(nopaySharedExitOffer({.plan = &plan, .offerSharedExit = true, .catalogPrice = shortPrice}), c.line)
        << c.name;
  }
}

TEST(NopaySharedExitOfferTest, OffersOnlyForAPairNotYetShared) {
  const std::vector<Pricing> pricing = {quote("1", "month", "2")};
  const NopayOrderPlan pair = pairPlan(pricing);
  NopayOrderPlan single;
  // The same pricing as the pair's, so the refusal comes from the missing pair and not from
  // missing quotes.
  single.package.pricing = pricing;
  EXPECT_TRUE(nopaySharedExitOffer({.plan = &pair, .offerSharedExit = true}));
  EXPECT_FALSE(nopaySharedExitOffer({.plan = &single, .offerSharedExit = true}));
  EXPECT_FALSE(nopaySharedExitOffer({.plan = &pair, .shared = true, .offerSharedExit = true}));
  EXPECT_FALSE(nopaySharedExitOffer({.plan = &pair, .offerSharedExit = false}));
}

TEST(NopaySharedExitOfferTest, PrefersThePagesPricingOverThePlans) {
  const NopayOrderPlan plan = pairPlan({quote("1", "month", "9")});
  const std::vector<Pricing> loaded = {quote("1", "month", "3")};
  const std::vector<Pricing> sharedExit = {quote("1", "month", "1")};
  // Dereferences the line unchecked, so it suits only calls that do make an offer.
  const auto month = [](const std::optional<NopaySharedExitOfferLine>& line) { return line->args.at("month"); };
  // The prices 9, 3 and 1 differ per list, so the month text tells which list was read.
  EXPECT_EQ(month(nopaySharedExitOffer({.plan = &plan, .offerSharedExit = true, .exitPricing = loaded})), "$3");
  EXPECT_EQ(month(nopaySharedExitOffer(
                {.plan = &plan, .offerSharedExit = true, .sharedExitPricing = sharedExit, .exitPricing = loaded})),
            "$1");
  // A loaded list without shared quotes is still the list used: no silent fall back to older prices.
  EXPECT_FALSE(nopaySharedExitOffer({.plan = &plan, .offerSharedExit = true, .exitPricing = std::vector<Pricing>{}}));
}

TEST(NopayCheckoutRowTest, NamesTheTestedPlace) {
  NopayOrderPlan plan;
  plan.pair = true;
  plan.country = "DE";
  plan.countryName = "Germany";
  plan.cityName = "Frankfurt";
  plan.entryCityName = "Moscow";
  NopayHomeView view;
  view.exit.countryName = "Netherlands";
  view.endsAt = time::fromUnixMillis(1'700'000'000'000);  // 22:13:20 UTC
  // A fixed offset of two hours keeps the result free of the machine's time zone: 22:13:20 becomes
  // 00:13:20 on the next day, shown as "00:13".
  const time::UtcOffsetAt plusTwo = [](time::WallTime) { return std::chrono::seconds(2 * 3600); };

  NopayCheckoutRow row = nopayCheckoutRow(plan, view, plusTwo);
  EXPECT_EQ(row, (NopayCheckoutRow{.title = "Germany", .city = "Frankfurt", .entryCity = "Moscow", .flag = "de",
                                   .until = "00:13"}));

  // With the plan's country name empty, the title comes from the view's exit. The three-letter
  // code gives no flag, the unset end gives no time, and the entry city is left out because the
  // plan is no longer a pair, though it still holds "Moscow".
  plan.countryName.clear();
  plan.cityName.clear();
  plan.country = "DEU";
  plan.pair = false;
  view.endsAt.reset();
  row = nopayCheckoutRow(plan, view, plusTwo);
  EXPECT_EQ(row, (NopayCheckoutRow{.title = "Netherlands"}));
}

}  // namespace
}  // namespace korvel::app
