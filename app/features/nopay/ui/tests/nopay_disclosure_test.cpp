/*
 * Builds offer states by hand and checks the disclosure computed from them, down to the JSON text
 * of its event. The tests share one filled hint and one fixed moment, so ages come out exact
 * whatever the machine's clock says. On the gateway route the state follows the offer's own
 * freshness flag and saved price; on the store route it follows a lookup handle. An offer is
 * changed step by step and asked again, so the order of the steps matters.
 */
#include "app/features/nopay/ui/disclosure/nopay_disclosure.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

const time::WallTime kNow = time::fromUnixMillis(1'770'000'000'000);

PriceHint gatewayHint() {
  PriceHint hint;
  hint.route = NopayPriceRoute::gateway;
  hint.currency = "USD";
  hint.one = "4.99";
  hint.trialAvailable = true;
  hint.pairAvailable = true;
  return hint;
}

TEST(NopayDisclosureTest, CachedPriceAgeIsWholeHoursAndNeverNegative) {
  struct Case {
    time::Duration savedAgo;
    std::int64_t hours;
  };
  // Part hours are dropped: 49 h 59 min counts as 49. The -2h case puts the save two hours after
  // now, as when the clock was set back, and must give 0 rather than -2.
  for (const Case& c : {Case{59min, 0}, Case{61min, 1}, Case{49h + 59min, 49}, Case{-2h, 0}}) {
    EXPECT_EQ(nopayPriceAgeHours(NopayCachedPrice{gatewayHint(), kNow - c.savedAgo}, kNow), c.hours)
        << std::chrono::duration_cast<std::chrono::minutes>(c.savedAgo).count() << " min ago";
  }
}

TEST(NopayDisclosureTest, GatewayHintIsFreshWhenFetchedNowElseCachedWithItsAge) {
  NopayOfferState offer;
  EXPECT_EQ(nopayDisclosure(offer, kNow, ""), std::nullopt) << "no hint, no disclosure";

  offer.priceHint = gatewayHint();
  offer.priceFresh = true;
  // The five-hour-old copy is present while the flag says fresh, so the age of 0 below shows that
  // the flag wins over the stored price.
  offer.cachedPrice = NopayCachedPrice{gatewayHint(), kNow - 5h};
  const std::optional<NopayDisclosure> fresh = nopayDisclosure(offer, kNow, "");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->eventProps().dump(),
            R"({"price_state":"fresh","price_age_h":0,"wait_ms":0,"price_currency":"USD","price_one":"4.99 USD",)"
            R"("trial_available":true,"pair_shown":true})");

  offer.priceFresh = false;
  const std::optional<NopayDisclosure> cached = nopayDisclosure(offer, kNow, "");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->priceState, NopayPriceState::cached);
  EXPECT_EQ(cached->priceAgeH, 5);

  offer.cachedPrice.reset();
  EXPECT_EQ(nopayDisclosure(offer, kNow, "")->priceAgeH, 0) << "cached without a stored price: age 0";
}

TEST(NopayDisclosureTest, StoreRouteTakesStateWaitAndTrialFromTheLookup) {
  NopayOfferState offer;
  PriceHint hint = gatewayHint();
  hint.route = NopayPriceRoute::store;
  offer.priceHint = hint;
  offer.priceFresh = true;

  // The hint is marked fresh and offers a trial, yet neither counts on this route until a lookup
  // has answered.
  const std::optional<NopayDisclosure> noLookup = nopayDisclosure(offer, kNow, "Store");
  ASSERT_TRUE(noLookup);
  EXPECT_EQ(noLookup->priceState, NopayPriceState::missing);
  EXPECT_FALSE(noLookup->trialAvailable) << "the store's trial flag, not the hint's";

  offer.storePrice = std::make_shared<NopayStorePriceHandle>();
  const std::optional<NopayDisclosure> waiting = nopayDisclosure(offer, kNow, "Store");
  EXPECT_EQ(waiting->eventProps()["price_state"], "missing") << "a lookup that has not answered yet";
  EXPECT_EQ(waiting->waitMs, 0);
  EXPECT_EQ(waiting->priceOne, "");

  // The offer holds a pointer to the handle, so the answer is seen by the next call without
  // setting the offer again.
  offer.storePrice->publish(
      NopayStorePriceResult{.state = NopayPriceState::fresh, .one = "€4,99", .trialAvailable = true, .ms = 830});
  const std::optional<NopayDisclosure> answered = nopayDisclosure(offer, kNow, "Store");
  EXPECT_EQ(answered->priceState, NopayPriceState::fresh);
  EXPECT_EQ(answered->waitMs, 830);
  EXPECT_EQ(answered->priceAgeH, 0);
  EXPECT_EQ(answered->priceOne, "€4,99");
  EXPECT_TRUE(answered->trialAvailable);
}

TEST(NopayDisclosureTest, OneExitPriceIsRecordedAsItsFirstSixteenCharacters) {
  NopayDisclosure d;
  d.priceOne = "12345678901234567890";
  // The limit counts characters, not bytes: a euro sign takes three bytes in UTF-8, so a cut after
  // 16 bytes would end inside the sixth one.
  EXPECT_EQ(d.eventProps()["price_one"], "1234567890123456");
  d.priceOne = "€€€€€€€€€€€€€€€€€€€€";  // multi-byte characters are never split
  EXPECT_EQ(d.eventProps()["price_one"], "€€€€€€€€€€€€€€€€");
}

}  // namespace
}  // namespace korvel::app
