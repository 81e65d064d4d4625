/*
 * Checks which offers are chosen from the store's product details and how they can be reached.
 * StoreOffers::select returns a list for display, a map by id that may prefer a trial, and a map
 * of paid offers; the tests compare the three for the same input. Offers come from a product's own
 * subscription offers or, for a store without them, from a JSON map of details. Introductory
 * prices and gift subscriptions have separate functions with their own rules. The functions are
 * called directly on built products, without a store or an executor.
 */
#include "app/services/store/catalog/store_offers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/store/catalog/store_gift_offers.h"
#include "app/services/store/ids/store_product_id_sets.h"
#include "app/services/store/tests/store_test_products.h"

namespace korvel::app {
namespace {

using namespace testing;

constexpr const char* kMonth = "app.korvelvpn.subscription.month";
constexpr const char* kTrialMonth = "app.korvelvpn.subscription.trial.month";

// Marks trials in the text, so one comparison covers which offers are listed, their order and
// whether a trial or a paid offer was taken.
std::vector<std::string> idsOf(const std::vector<StoreOffer>& offers) {
  std::vector<std::string> ids;
  for (const StoreOffer& offer : offers) ids.push_back(offer.productId() + (offer.trial ? "+trial" : ""));
  return ids;
}

// A catalogue with a one-time product, a personal and a shared subscription with trials, a
// trial id, a quantity tier, a one-time tier and a subscription whose period is not its term.
std::vector<StoreProductDetails> catalogue() {
  // The three-month id is given a period of P1M on purpose: its term and its period disagree, so
  // it must not be selected.
  std::vector<StoreProductDetails> products = {oneTimeProduct("app.korvelvpn.purchase.month", "$9.99")};
  append(products, listedSubscription(kMonth, "$4.99", "P1M"));
  append(products, listedSubscription("app.korvelvpn.subscription.3months", "$12.99", "P1M"));
  append(products, listedSubscription(kTrialMonth, "$4.99", "P1M"));
  append(products, listedSubscription("app.korvelvpn.shared.sub.month", "$2.99", "P1M"));
  append(products, listedSubscription("app.korvelvpn.subscription.qty5.month", "$19.99", "P1M"));
  products.push_back(oneTimeProduct("app.korvelvpn.shared.p.q4.month", "$11.99"));
  return products;
}

TEST(StoreOffersTest, TrialsWinTheirIdAndTermWhileAllowedAndVanishOtherwise) {
  // The JSON object is empty, so everything selected here comes from the products. The last
  // argument says whether trials are allowed.
  const StoreOfferSelection allowed = StoreOffers::select(catalogue(), json::Json::object(), allSubscriptionProductIds(), true);
  EXPECT_EQ(idsOf(allowed.offers),
            (std::vector<std::string>{"app.korvelvpn.purchase.month", kMonth + std::string("+trial"),
                                      "app.korvelvpn.shared.sub.month+trial"}));
  ASSERT_TRUE(allowed.byId.contains(kMonth));
  EXPECT_TRUE(allowed.byId.find(kMonth)->trial);
  EXPECT_EQ(allowed.byId.find(kMonth)->price, "$4.99");
  // The map of paid offers keeps the base plan of the same product, so the paid price can still be
  // found when the trial has taken the id.
  EXPECT_FALSE(allowed.paidById.find(kMonth)->trial);
  // The trial id can be looked up but is not listed: the monthly subscription already fills that
  // term, and the list shows one entry for it.
  EXPECT_TRUE(allowed.byId.find(kTrialMonth)->trial);
  // Tiers are reachable by id, never listed; a period of another term is dropped.
  EXPECT_TRUE(allowed.byId.contains("app.korvelvpn.subscription.qty5.month"));
  EXPECT_TRUE(allowed.byId.contains("app.korvelvpn.shared.p.q4.month"));
  EXPECT_FALSE(allowed.byId.contains("app.korvelvpn.subscription.3months"));

  // With trials refused, the same products fall back to their paid base plans. The trial id has no
  // paid form to fall back to, so it is missing from both maps.
  const StoreOfferSelection refused = StoreOffers::select(catalogue(), json::Json::object(), allSubscriptionProductIds(), false);
  EXPECT_EQ(idsOf(refused.offers), (std::vector<std::string>{"app.korvelvpn.purchase.month", kMonth,
                                                              "app.korvelvpn.shared.sub.month"}));
  EXPECT_FALSE(refused.byId.find(kMonth)->trial);
  EXPECT_FALSE(refused.byId.contains(kTrialMonth));
  EXPECT_FALSE(refused.paidById.contains(kTrialMonth));
}

TEST(StoreOffersTest, OnlyTheBasePlanAndTheFreeWeekAreSelectedFromAListedSubscription) {
  struct Case {
    const char* name;
    StoreSubscriptionOfferDetails offer;
    bool selected;
    bool trial;
  };
  // An offer without an id needs exactly one phase, with a price and no end. The trial needs one
  // free cycle of a week, written P1W or P7D, followed by a recurring phase. Two free weeks,
  // another offer id, a last phase that ends or an empty phase list rule the offer out.
  const Case cases[] = {
      {"base plan", storeSubscriptionOffer(std::nullopt, {recurringPhase("$4.99", 4990000, "P1M")}), true, false},
      {"free week", storeSubscriptionOffer("trial-7-days", {freeWeek(), recurringPhase("$4.99", 4990000, "P1M")}), true, true},
      {"free seven days",
       storeSubscriptionOffer("trial-7-days", {pricingPhase("Free", 0, "P7D", StoreRecurrenceMode::finite, 1),
                                               recurringPhase("$4.99", 4990000, "P1M")}),
       true, true},
      {"base plan of two phases",
       storeSubscriptionOffer(std::nullopt, {pricingPhase("$0.99", 990000, "P1M", StoreRecurrenceMode::finite, 1),
                                             recurringPhase("$4.99", 4990000, "P1M")}),
       false, false},
      {"other offer", storeSubscriptionOffer("intro", {recurringPhase("$4.99", 4990000, "P1M")}), false, false},
      {"two free weeks",
       storeSubscriptionOffer("trial-7-days", {pricingPhase("Free", 0, "P1W", StoreRecurrenceMode::finite, 2),
                                               recurringPhase("$4.99", 4990000, "P1M")}),
       false, false},
      {"free forever", storeSubscriptionOffer(std::nullopt, {recurringPhase("Free", 0, "P1M")}), false, false},
      {"last phase ends", storeSubscriptionOffer(std::nullopt, {pricingPhase("$4.99", 4990000, "P1M", StoreRecurrenceMode::finite, 3)}),
       false, false},
      {"no phases", storeSubscriptionOffer(std::nullopt, {}), false, false},
  };
  for (const Case& c : cases) {
    // The product has this single offer, so an offer that is not selected leaves the id out of the
    // map altogether.
    const std::vector<StoreProductDetails> products = listedProduct(kMonth, {c.offer});
    const StoreOfferSelection s = StoreOffers::select(products, json::Json::object(), allSubscriptionProductIds(), true);
    // This has to stop the test on a mismatch, because the entry is dereferenced below.
    ASSERT_EQ(s.byId.contains(kMonth), c.selected) << c.name;
    if (c.selected) {
      EXPECT_EQ(s.byId.find(kMonth)->trial, c.trial) << c.name;
    }
  }
  // An instalment plan or an index outside the list is never selected.
  std::vector<StoreProductDetails> odd = listedProduct(kMonth, {storeSubscriptionOffer(std::nullopt, {recurringPhase("$4.99", 4990000, "P1M")})});
  (*odd[0].subscriptionOffers)[0].installmentCommitmentPayments = 12;
  // The offer is the base plan accepted above except for its 12 committed payments, so these alone
  // must rule it out.
  EXPECT_TRUE(StoreOffers::select(odd, json::Json::object(), allSubscriptionProductIds(), true).byId.empty());
  // The product is built anew without the instalments, so that the index is the only thing wrong
  // with it: the list has one offer, and 1 points past it.
  odd = listedProduct(kMonth, {storeSubscriptionOffer(std::nullopt, {recurringPhase("$4.99", 4990000, "P1M")})});
  odd[0].subscriptionIndex = 1;
  EXPECT_TRUE(StoreOffers::select(odd, json::Json::object(), allSubscriptionProductIds(), true).byId.empty());
}

TEST(StoreOffersTest, AStoreWithoutOfferListsSellsSubscriptionsFromItsDetailsMap) {
  const std::vector<StoreProductDetails> products = {oneTimeProduct(kMonth, "$4.99"),
                                                     oneTimeProduct("app.korvelvpn.subscription.3months", "$12.99")};
  // The details map decides the price: the product says "$4.99", the map "$4.49", and the offer
  // takes the latter. A trial is made from eligible together with 7 trial days.
  const json::Json apple = {{kMonth, {{"price", "$4.49"}, {"period", "P1M"}, {"eligible", true}, {"trialDays", 7}}},
                            {"app.korvelvpn.subscription.3months", {{"price", 12.99}, {"period", "P3M"}}}};
  const StoreOfferSelection s = StoreOffers::select(products, apple, allSubscriptionProductIds(), true);
  ASSERT_TRUE(s.byId.contains(kMonth));
  EXPECT_EQ(s.byId.find(kMonth)->price, "$4.49");
  EXPECT_TRUE(s.byId.find(kMonth)->trial);
  // The parts are id, price, period, trial, offer id, next price and a source mark. Missing values
  // are written as null, and "apple" stands where a listed offer has its token.
  EXPECT_EQ(s.byId.find(kMonth)->fingerprint(), std::string(kMonth) + "|$4.49|P1M|true|null|null|apple");
  // A price that is not a text is no entry.
  EXPECT_FALSE(s.byId.contains("app.korvelvpn.subscription.3months"));
}

TEST(StoreOffersTest, AnIntroductoryPriceIsFoundOnlyWhenCheaperForOneCycleOfTheSamePeriod) {
  struct Case {
    const char* name;
    std::vector<StorePricingPhase> phases;
    bool found;
  };
  const auto intro = [](std::int64_t micros, std::string period, int cycles) {
    // The price text stays "$0.99" whatever the amount, so the comparison must use the micros:
    // 4990000 against 4990000 is not cheaper, although the texts differ.
    return pricingPhase("$0.99", micros, std::move(period), StoreRecurrenceMode::finite, cycles);
  };
  const Case cases[] = {
      {"cheaper first month", {intro(990000, "P1M", 1), recurringPhase("$4.99", 4990000, "P1M")}, true},
      {"not cheaper", {intro(4990000, "P1M", 1), recurringPhase("$4.99", 4990000, "P1M")}, false},
      {"free", {intro(0, "P1M", 1), recurringPhase("$4.99", 4990000, "P1M")}, false},
      {"two cycles", {intro(990000, "P1M", 2), recurringPhase("$4.99", 4990000, "P1M")}, false},
      {"other period", {intro(990000, "P1W", 1), recurringPhase("$4.99", 4990000, "P1M")}, false},
      {"one phase", {recurringPhase("$4.99", 4990000, "P1M")}, false},
  };
  for (const Case& c : cases) {
    std::vector<StoreProductDetails> products = listedSubscription(kMonth, "$4.99", "P1M");
    // The introductory offer is added beside the normal base plan and trial of the same id, so the
    // lookup has to pick it by base plan and offer id.
    append(products, listedProduct(kMonth, {storeSubscriptionOffer("intro-80", c.phases, "monthly")}));
    const std::optional<StoreOffer> offer = StoreOffers::monetaryOffer(products, kMonth, "monthly", "intro-80");
    ASSERT_EQ(offer.has_value(), c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(offer->price, "$0.99");
    // The price after the introductory cycle comes from the recurring phase, so the buyer can be
    // shown both $0.99 now and $4.99 later.
    EXPECT_EQ(offer->nextPrice, "$4.99");
    EXPECT_EQ(offer->basePlanId, "monthly");
    EXPECT_EQ(offer->fingerprint(), std::string(kMonth) + "|$0.99|P1M|false|intro-80|$4.99|token-monthly-intro-80");
    // Never selected for the list or by id: only the base plan and trial are.
    const StoreOfferSelection s = StoreOffers::select(products, json::Json::object(), allSubscriptionProductIds(), true);
    EXPECT_TRUE(s.byId.find(kMonth)->trial);
    // The paid entry has no offer id, which shows that it is the base plan and not the cheaper
    // introductory offer.
    EXPECT_FALSE(s.paidById.find(kMonth)->offerId);
  }
  // The product is known but has no offer named "other", and the result is then empty instead of
  // falling back to the base plan.
  EXPECT_EQ(StoreOffers::monetaryOffer(listedSubscription(kMonth, "$4.99", "P1M"), kMonth, "base", "other"), std::nullopt);
}

TEST(StoreGiftOffersTest, EachGiftSubscriptionSellsItsPaidBasePlanOfItsTerm) {
  // Only two of the three products fit. The one-month gift has a period of P3M and is dropped,
  // while the twelve-month gift has no offers of its own and gets its period P1Y from the details
  // map.
  std::vector<StoreProductDetails> products = listedSubscription("app.korvelvpn.gift.sub.3months", "$12.99", "P3M");
  append(products, listedSubscription("app.korvelvpn.gift.sub.1month", "$4.99", "P3M"));
  products.push_back(oneTimeProduct("app.korvelvpn.gift.sub.12months", "$39.99", 39.99));
  const json::Json apple = {{"app.korvelvpn.gift.sub.12months", {{"price", "$39.99"}, {"period", "P1Y"}, {"trialDays", 0}}}};
  const StoreOfferMap gifts = selectGiftSubscriptionOffers(products, apple);
  ASSERT_EQ(gifts.size(), 2u);
  EXPECT_EQ(gifts.find("app.korvelvpn.gift.sub.3months")->price, "$12.99");
  EXPECT_EQ(gifts.find("app.korvelvpn.gift.sub.3months")->basePlanId, "base");
  // A gift is sold from the paid base plan, even though a subscription listed this way also brings
  // a trial.
  EXPECT_FALSE(gifts.find("app.korvelvpn.gift.sub.3months")->trial);
  EXPECT_EQ(gifts.find("app.korvelvpn.gift.sub.12months")->period, "P1Y");
  // A gift with trial days or no price is not sold.
  const json::Json withTrial = {{"app.korvelvpn.gift.sub.12months", {{"price", "$39.99"}, {"period", "P1Y"}, {"trialDays", 7}}}};
  EXPECT_FALSE(selectGiftSubscriptionOffers(products, withTrial).contains("app.korvelvpn.gift.sub.12months"));
  // The twelve-month gift was added last, so it is the one changed here. A raw price of 0 rules it
  // out although the details map still holds the text "$39.99".
  products.back().rawPrice = 0;
  EXPECT_FALSE(selectGiftSubscriptionOffers(products, apple).contains("app.korvelvpn.gift.sub.12months"));
}

}  // namespace
}  // namespace korvel::app
