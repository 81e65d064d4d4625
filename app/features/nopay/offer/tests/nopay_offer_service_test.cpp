/*
 * Tests the path of a load: from the cache or the source, through the account check, to the state
 * a card is drawn from, with the store price lookup and the exposure event along the way. While
 * the scripted source holds, its calls stay unanswered until release, which lets a test change the
 * account or start a second load in the middle of a fetch. A load waiting for a held call must not
 * be awaited before that release. Service and cache are replaced together to act out a restart,
 * while preferences, events and clock live on in the fixture.
 */
#include "app/features/nopay/offer/nopay_offer_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/offer/tests/nopay_offer_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class NopayOfferServiceTest : public testing::NopayOfferWorld {
 protected:
  NopayOfferServiceTest() : service(makeService()) {}

  NopayOfferState load(bool force = false) { return await(service->load(force)); }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& [name, props] : events) names.push_back(name);
    return names;
  }

  std::shared_ptr<NopayOfferService> service;
};

TEST_F(NopayOfferServiceTest, FetchesOnceThenAnswersFromTheCache) {
  source->answers = {eligible()};
  const NopayOfferState fetched = load();
  EXPECT_EQ(fetched.card, NopayCardState::offer);
  EXPECT_TRUE(fetched.priceFresh);
  EXPECT_EQ(fetched.priceHint, eligible().priceHint);
  EXPECT_TRUE(service->isCurrent(fetched));

  // One hour is well inside the day that eligible() lasts, so this load must not reach the source.
  clock.setWallTime(clock.wallNow() + 3600s);
  const NopayOfferState cached = load();
  EXPECT_EQ(source->calls, 1);
  EXPECT_EQ(*cached.offer, eligible());
  EXPECT_FALSE(cached.priceFresh) << "taken from the cache";
  ASSERT_TRUE(cached.cachedPrice);

  load(true);
  EXPECT_EQ(source->calls, 2) << "force skips the cache";
}

TEST_F(NopayOfferServiceTest, ConcurrentLoadsShareOneFetch) {
  source->answers = {eligible()};
  source->hold = true;
  // Both loads are forced, so the cache cannot be the reason why there is only one call.
  toolkit::async::Future<NopayOfferState> first = service->load(true);
  toolkit::async::Future<NopayOfferState> second = service->load(true);
  // Lets the fetch reach the source first; release takes the oldest held call and needs one to be
  // there.
  executor.runUntilIdle();
  EXPECT_EQ(source->calls, 1);
  source->release();
  EXPECT_EQ(await(first).card, NopayCardState::offer);
  EXPECT_EQ(await(second).card, NopayCardState::offer);
  // Without this the next load would be held too, and nothing would release it while it is
  // awaited.
  source->hold = false;
  load(true);
  EXPECT_EQ(source->calls, 1 + 1) << "a finished fetch is not shared";
}

TEST_F(NopayOfferServiceTest, RefusalsBecomeOffersAndOtherErrorsAHiddenCard) {
  // This load leaves a price behind. The refusals and errors below bring none of their own, so
  // this is the one their states show.
  source->answers = {eligible()};
  load();
  struct Case {
    const char* name;
    NopayErrorCode code;
    NopayCardState card;
    std::optional<NopayOfferReason> reason;
    bool cachedAfter;
  };
  // A refusal code becomes an ineligible offer with a reason, while an outage stays an error
  // without an offer. Only an offer can be cached, and then only if its reason has a lifetime:
  // minBuild is kept, busy is not. A contract mismatch is recorded as disabled.
  const std::vector<Case> cases = {
      {"busy", NopayErrorCode::busy, NopayCardState::busy, NopayOfferReason::busy, false},
      {"has service", NopayErrorCode::hasService, NopayCardState::hidden, NopayOfferReason::hasService, false},
      {"contract mismatch", NopayErrorCode::contractMismatch, NopayCardState::hidden, NopayOfferReason::disabled, true},
      {"country", NopayErrorCode::country, NopayCardState::hidden, NopayOfferReason::country, true},
      {"min build", NopayErrorCode::minBuild, NopayCardState::hidden, NopayOfferReason::minBuild, true},
      {"server error", NopayErrorCode::serverError, NopayCardState::hidden, std::nullopt, false},
      {"network", NopayErrorCode::network, NopayCardState::hidden, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the offer but not the last price, so a record found at the end of the round was
    // written by this round's answer.
    settle(cache->clearOffer());
    source->answers = {c.code};
    const NopayOfferState state = load(true);
    EXPECT_EQ(state.card, c.card);
    EXPECT_EQ(state.priceHint, eligible().priceHint) << "the last cached price";
    EXPECT_FALSE(state.priceFresh);
    if (c.reason) {
      ASSERT_TRUE(state.offer);
      EXPECT_EQ(state.offer->reason, c.reason);
      // The offer built from an error needs the current contract: with another one its lifetime
      // would be 0 and it could not be cached.
      EXPECT_EQ(state.offer->contract, "nopay-1");
      EXPECT_FALSE(state.error);
    } else {
      EXPECT_FALSE(state.offer);
      ASSERT_TRUE(state.error);
      EXPECT_EQ(state.error->code(), c.code);
      ASSERT_TRUE(state.cachedPrice);
    }
    EXPECT_EQ(stored(NopayOfferCache::kOfferKey).has_value(), c.cachedAfter);
  }
}

TEST_F(NopayOfferServiceTest, ASourceThatAnswersNoOfferGaveAnUnreadableReply) {
  // The call succeeds but carries a null pointer, so the service has to turn it into an error of
  // its own before the offer is used.
  source->answers = {nullptr};
  const NopayOfferState state = load(true);
  EXPECT_EQ(state.card, NopayCardState::hidden);
  EXPECT_FALSE(state.offer);
  ASSERT_TRUE(state.error);
  EXPECT_EQ(state.error->code(), NopayErrorCode::badResponse);
  EXPECT_FALSE(stored(NopayOfferCache::kOfferKey).has_value());
}

TEST_F(NopayOfferServiceTest, AnAccountChangeDiscardsWorkForTheOldOne) {
  source->answers = {eligible()};
  source->hold = true;
  toolkit::async::Future<NopayOfferState> pending = service->load();
  executor.runUntilIdle();
  // The account changes while the fetch is under way. What arrives is a good offer, but it was
  // asked for the guest, so the load ends with an empty state that is not current.
  accountKey = "acc-1";
  source->release();
  const NopayOfferState dropped = await(pending);
  EXPECT_FALSE(dropped.offer);
  EXPECT_EQ(dropped.card, NopayCardState::hidden);
  EXPECT_FALSE(service->isCurrent(dropped));
  EXPECT_FALSE(stored(NopayOfferCache::kOfferKey)) << "nothing cached for a scope gone by";

  source->hold = false;
  const NopayOfferState fresh = load();
  EXPECT_EQ(source->calls, 2);
  EXPECT_EQ(fresh.card, NopayCardState::offer);
  EXPECT_EQ((*stored(NopayOfferCache::kOfferKey))["account"], "acc-1");

  // The offer stored for acc-1 is still within its lifetime, so the third request can only come
  // from the account not matching.
  accountKey = "";
  load();
  EXPECT_EQ(source->calls, 3) << "the signed-in account's cached offer is not the guest's";
}

TEST_F(NopayOfferServiceTest, CachedHiddenOfferIsRecheckedInTheBackground) {
  source->answers = {refused(NopayOfferReason::disabled)};
  load();
  std::vector<NopayOfferState> rechecked;
  service->setRecheckListener([&](const NopayOfferState& state) { rechecked.push_back(state); });

  source->answers = {eligible()};
  source->hold = true;
  // A plain load, since a forced one would skip the cache. It returns the stored refusal at once,
  // while the re-check it started waits at the source.
  const NopayOfferState shown = load();
  EXPECT_EQ(shown.card, NopayCardState::hidden);
  EXPECT_EQ(shown.offer->reason, NopayOfferReason::disabled);
  EXPECT_TRUE(service->recheckRunning());
  // Two calls have been made so far, the first load and the held re-check; this load must add
  // none.
  load();
  EXPECT_EQ(source->calls, 2) << "one re-check at a time";

  source->release();
  executor.runUntilIdle();
  ASSERT_EQ(rechecked.size(), 1u);
  EXPECT_EQ(rechecked[0].card, NopayCardState::offer);
  EXPECT_FALSE(service->recheckRunning());

  // A re-check that finds the account changed keeps its answer to itself.
  source->answers = {refused(NopayOfferReason::disabled)};
  // The source has to answer at once again for the forced load below, which puts a refusal back
  // into the cache so that the next plain load has a hidden offer to re-check.
  source->hold = false;
  load(true);
  source->answers = {eligible()};
  source->hold = true;
  load();
  accountKey = "acc-2";
  source->release();
  executor.runUntilIdle();
  // Still the one state from before: neither the forced load nor the re-check for the old account
  // reached the listener.
  EXPECT_EQ(rechecked.size(), 1u);
}

TEST_F(NopayOfferServiceTest, ExposureOncePerDayAcrossRestarts) {
  NopayOffer armed = refused(NopayOfferReason::control);
  armed.arm = "ctl";
  source->answers = {eligible()};
  load();
  ASSERT_EQ(eventNames(), std::vector<std::string>{"nopay_offer_exposed"});
  // The event is compared as text, so the order of its members counts as well as their values. The
  // build comes from makeService; the currency is reported although eligible() sets none.
  EXPECT_EQ(events[0].second.dump(),
            R"({"arm":null,"eligible":true,"reason":null,"flow":"A","cached":false,"price_currency":"USD",)"
            R"("price_route":"gateway","pair_available":false,"build":4711})");

  clock.setWallTime(clock.wallNow() + 23h);
  // The cache object is new as well, so the earlier claim can only be found in the preferences.
  service = makeService();
  load(true);
  EXPECT_EQ(events.size(), 1u) << "within a day, even after a restart";

  // 23 h and 1 h make exactly 24 h since the first event, which is enough for the next one.
  clock.setWallTime(clock.wallNow() + 1h);
  source->answers = {armed};
  load(true);
  ASSERT_EQ(events.size(), 2u) << "an ineligible offer with an arm counts";
  EXPECT_EQ(events[1].second["arm"], "ctl");
  EXPECT_EQ(events[1].second["reason"], "control");
  EXPECT_TRUE(events[1].second["price_route"].is_null()) << "from the offer's own hint only";

  // The last event is now more than a day old, so the silence is due to the missing arm and not to
  // the earlier claim.
  clock.setWallTime(clock.wallNow() + 25h);
  source->answers = {refused(NopayOfferReason::disabled)};
  load(true);
  EXPECT_EQ(events.size(), 2u) << "never for an ineligible offer without an arm";
}

TEST_F(NopayOfferServiceTest, StoreRouteStartsAPriceLookup) {
  // makeService passes no store prices, so the service is built here by hand, over the fixture's
  // cache and without an event feed.
  auto prices = liveNopayStorePrices(std::make_shared<const NopayClock>(NopayClock::sourcesOf(clock)));
  service = std::make_shared<NopayOfferService>(NopayOfferService::Parts{
      .api = source, .cache = cache, .storePrices = prices, .accountKey = [this] { return accountKey; }});
  NopayOffer store = eligible();
  store.priceHint->route = NopayPriceRoute::store;
  source->answers = {store};
  const NopayOfferState state = load(true);
  ASSERT_TRUE(state.storePrice);
  EXPECT_EQ(await(state.storePrice->settled()).state, NopayPriceState::missing);
  const std::optional<NopayPriceInputs> inputs = state.priceInputs("", "DE");
  ASSERT_TRUE(inputs);
  EXPECT_TRUE(inputs->isStore());
  // The hint still holds the 4.99 from eligible(), but on the store route that amount does not
  // stand in for the store's own price.
  EXPECT_EQ(inputs->onePrice(), std::nullopt) << "this platform's store has no price";
  EXPECT_EQ(inputs->countryCode, "DE");

  // The last stored hint still has the store route, so it is the busy answer that prevents the
  // lookup.
  source->answers = {NopayErrorCode::busy};
  EXPECT_FALSE(load(true).storePrice) << "no lookup for a busy card";
}

}  // namespace
}  // namespace korvel::app
