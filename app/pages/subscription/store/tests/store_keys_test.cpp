// The store route's pure rules: the key a shared quote is kept under, the offer id the order
// names, the plan a store term buys, and when the shared quotes are asked again.

#include "app/pages/subscription/store/store_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Sets just the product id, the trial flag and the offer id, the inputs these cases vary; the
// other fields keep their defaults.
StoreOffer offer(std::string productId, bool trial = false, std::optional<std::string> offerId = std::nullopt) {
  StoreOffer o;
  o.details.id = std::move(productId);
  o.trial = trial;
  o.offerId = std::move(offerId);
  return o;
}

Pricing plan(std::string pricingId, std::string term, std::string period) {
  Pricing p;
  // Built before pricingId is moved from on the next line. The prefix keeps id different from
  // pricingId, so a lookup that answered with the wrong field would fail the comparison.
  p.id = "id-" + pricingId;
  p.pricingId = std::move(pricingId);
  p.term = std::move(term);
  p.period = std::move(period);
  return p;
}

TEST(StoreKeysTest, AQuoteIsKeptUnderTheProductTheStoreOfferAndTheSeatCount) {
  struct Case {
    const char* name;
    StoreOffer offer;
    int quantity;
    bool googlePlay;
    std::string key;
    // None means the order names no offer; the key then keeps an empty slot after the first "|",
    // as in "p|" or "…month||x2".
    std::optional<std::string> orderOfferId;
  } cases[] = {
      {"base offer", offer("app.korvelvpn.shared.purchase.month"), 1, true, "app.korvelvpn.shared.purchase.month|",
       std::nullopt},
      {"trial on the play store", offer("app.korvelvpn.shared.subscription.month", true, "intro"), 1, true,
       "app.korvelvpn.shared.subscription.month|trial-7-days", "trial-7-days"},
      {"promo offer", offer("app.korvelvpn.shared.subscription.3months", false, "spring"), 3, true,
       "app.korvelvpn.shared.subscription.3months|spring|x3", "spring"},
      {"another store names no offer", offer("app.korvelvpn.shared.subscription.month", true, "intro"), 2, false,
       "app.korvelvpn.shared.subscription.month||x2", std::nullopt},
      {"quantity 0 adds no count", offer("p"), 0, true, "p|", std::nullopt},
  };
  // Both functions run on the same row, so the offer part of the key and the offer id of the order
  // can't drift apart. The play store trial carries "intro" yet expects "trial-7-days": the trial
  // flag wins over the offer's own id.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sharedOfferKey(c.offer, c.quantity, c.googlePlay), c.key);
    EXPECT_EQ(storeOfferKeyValue(c.offer, c.googlePlay), c.orderOfferId);
  }
}

TEST(StoreKeysTest, ATermBuysTheFirstPlanOfThatManyMonthsReadingOnlyTheExactYear) {
  // Order matters: p-12 (1 × 12) stands before p-12b (12 × 1), so 12 months must give p-12. The
  // term "x" reads as 0, which is why 0 months finds p-bad.
  const std::vector<Pricing> plans{plan("p-1", "1", "month"), plan("p-cap", "1", "Year"), plan("p-6", "6", "month"),
                                   plan("p-bad", "x", "month"), plan("p-12", "1", "year"), plan("p-12b", "12", "month")};
  struct Case {
    int months;
    std::string pricingId;
  } cases[] = {{1, "p-1"}, {12, "p-12"}, {6, "p-6"}, {0, "p-bad"}, {3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.months);
    EXPECT_EQ(pricingIdForDuration(plans, c.months), c.pricingId);
  }
  // In the list above p-1 hides p-cap for one month, so p-cap is tried alone here.
  EXPECT_EQ(pricingIdForDuration({plan("p-cap", "1", "Year")}, 1), "p-cap") << "\"Year\" counts as months";
}

TEST(StoreKeysTest, QuotesAreAskedAgainAMinuteBeforeTheFirstExpiresButNotSoonerThan15Seconds) {
  // A fixed instant, so the delays don't depend on the real clock.
  const time::WallTime now{std::chrono::hours(480000)};
  struct Case {
    const char* name;
    std::vector<time::WallTime> expiries;
    std::optional<time::Duration> delay;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"in 70 seconds", {now + 70s}, 15s},
      {"in 10 minutes, the earliest wins", {now + 30min, now + 10min}, 9min},
      {"already past", {now - 5min}, 15s},
      {"exactly 75 seconds", {now + 75s}, 15s},
  };
  // Worked through: 70 s − 60 s = 10 s is raised to 15 s; 10 min − 60 s = 9 min stands; 75 s − 60
  // s lands exactly on the 15 s floor.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sharedQuoteRefreshDelay(c.expiries, now), c.delay);
  }
}

}  // namespace
}  // namespace korvel::app
