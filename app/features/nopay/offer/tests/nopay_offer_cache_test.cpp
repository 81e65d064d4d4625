/*
 * Tests how long an offer may be reused, which stored records are accepted and what survives when
 * the offer itself goes. Where a record is needed, it is stored through the cache or written raw
 * into the scripted preferences, and the virtual wall clock is moved to age it. The offer and the
 * last known price sit under separate keys, so one can be removed while the other stays. Reading
 * is not free of effects: it deletes a record of another version.
 */
#include "app/features/nopay/offer/nopay_offer_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/offer/tests/nopay_offer_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

class NopayOfferCacheTest : public testing::NopayOfferWorld {
 protected:
  // Called for its side effect: makeService puts a new cache into the fixture, and without it the
  // cache pointer would be null. The returned service is not needed here.
  NopayOfferCacheTest() { makeService(); }

  void storeOffer(const NopayOffer& offer, const std::string& account = "") {
    settle(cache->store(std::make_shared<const NopayOffer>(offer), account)).value();
  }
  bool readable(const std::string& account = "") { return await(cache->read(account)).has_value(); }
};

TEST_F(NopayOfferCacheTest, LifetimeByAnswer) {
  struct Case {
    const char* name;
    NopayOffer offer;
    std::chrono::seconds lifetime;
  };
  NopayOffer otherContract = eligible();
  otherContract.contract = "nopay-2";
  NopayOffer shortDisabled = refused(NopayOfferReason::disabled);
  shortDisabled.offerTtlS = 120;
  NopayOffer longDisabled = refused(NopayOfferReason::disabled);
  longDisabled.offerTtlS = 7200;
  // A positive ttl of an eligible offer is taken as it is; zero or less falls back to a day. For a
  // disabled offer the ttl can only shorten the fixed hour: 120 gives 120, but 7200 gives 3600. A
  // lifetime of 0 means the offer is not cached, as for a busy answer, an account that has
  // service, a missing reason or another contract.
  const std::vector<Case> cases = {
      {"eligible", eligible(), 86400s},
      {"eligible, ttl 600", eligible(600), 600s},
      {"eligible, ttl 0", eligible(0), 86400s},
      {"eligible, negative ttl", eligible(-5), 86400s},
      {"other contract", otherContract, 0s},
      {"used", refused(NopayOfferReason::used), 600s},
      {"control", refused(NopayOfferReason::control), 600s},
      {"disabled", refused(NopayOfferReason::disabled), 3600s},
      {"min build", refused(NopayOfferReason::minBuild), 3600s},
      {"disabled, shorter ttl", shortDisabled, 120s},
      {"disabled, longer ttl", longDisabled, 3600s},
      {"busy", refused(NopayOfferReason::busy), 0s},
      {"has service", refused(NopayOfferReason::hasService), 0s},
      {"ineligible without reason", NopayOffer{.contract = "nopay-1"}, 0s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NopayOfferCache::lifetimeOf(c.offer), c.lifetime);
  }
}

TEST_F(NopayOfferCacheTest, ReusedWhileItsLifetimeLastsForItsAccountOnly) {
  const time::WallTime start = clock.wallNow();
  storeOffer(eligible(600), "acc-1");
  EXPECT_FALSE(readable("")) << "another account's offer";
  EXPECT_FALSE(readable("acc-2"));
  clock.setWallTime(start + 599s);
  ASSERT_TRUE(readable("acc-1"));
  EXPECT_EQ(*await(cache->read("acc-1"))->offer, eligible(600));
  // The end is exclusive: with a ttl of 600 the offer is still read at 599 s and no longer at 600
  // s.
  clock.setWallTime(start + 600s);
  EXPECT_FALSE(readable("acc-1"));

  clock.setWallTime(start);
  NopayOffer oldContract = eligible();
  oldContract.contract = "nopay-0.9";
  // The good offer goes in first so that there is a record to lose: storing one with lifetime 0
  // must also remove what was cached before.
  storeOffer(eligible(), "");
  storeOffer(oldContract, "");
  EXPECT_FALSE(stored(NopayOfferCache::kOfferKey)) << "an offer of another contract is never cached";
}

TEST_F(NopayOfferCacheTest, RecordsOfAnotherShapeAreNotUsed) {
  storeOffer(eligible());
  json::Json record = *stored(NopayOfferCache::kOfferKey);
  EXPECT_EQ(record["v"], 2);
  EXPECT_EQ(record["account"], "");
  // Writes the raw text past the cache, which is how a record with a missing or odd member gets
  // into the preferences.
  const auto put = [&](const json::Json& value) {
    await(prefs()->setString(std::string(NopayOfferCache::kOfferKey), value.dump()));
  };

  json::Json noAccount = record;
  noAccount.erase("account");
  put(noAccount);
  EXPECT_TRUE(readable("")) << "a record without an account is the signed-out one's";

  json::Json noTime = record;
  noTime.erase("saved_at");
  put(noTime);
  EXPECT_FALSE(readable());
  EXPECT_TRUE(stored(NopayOfferCache::kOfferKey)) << "kept";

  // The version has to be the integer 2; the string "2" and the floating-point 2.0 are refused
  // just like 1 and null. The record is written anew in each round because the read in the round
  // before removed it.
  for (const json::Json& version : {json::Json(1), json::Json("2"), json::Json(2.0), json::Json(nullptr)}) {
    SCOPED_TRACE(version.dump());
    json::Json other = record;
    other["v"] = version;
    put(other);
    EXPECT_FALSE(readable());
    EXPECT_FALSE(stored(NopayOfferCache::kOfferKey)) << "a record of another version is removed";
  }

  // Only readable is asked here, as stored would try to parse the broken text itself.
  await(prefs()->setString(std::string(NopayOfferCache::kOfferKey), "{broken"));
  EXPECT_FALSE(readable());
}

TEST_F(NopayOfferCacheTest, LastPriceOutlivesTheOffer) {
  const time::WallTime start = clock.wallNow();
  storeOffer(eligible());
  clock.setWallTime(start + 30s);
  storeOffer(refused(NopayOfferReason::busy));
  EXPECT_FALSE(stored(NopayOfferCache::kOfferKey)) << "a busy answer removes the cached offer";
  const std::optional<NopayCachedPrice> last = await(cache->lastPrice());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->hint, *eligible().priceHint);
  // The price keeps the time of the store that brought it, not that of the busy answer 30 s later.
  // Going through milliseconds drops any finer part of the start time, which the stored record
  // does not hold.
  EXPECT_EQ(last->savedAt, time::fromUnixMillis(time::toUnixMillis(start)));

  await(prefs()->setString(std::string(NopayOfferCache::kPriceKey), R"({"saved_at": 5, "hint": "cheap"})"));
  EXPECT_FALSE(await(cache->lastPrice()));
  await(prefs()->setString(std::string(NopayOfferCache::kPriceKey),
                           R"({"saved_at": 5, "hint": {"store_products": {"pair": "p"}}})"));
  EXPECT_FALSE(await(cache->lastPrice())) << "a hint that does not read";
}

TEST_F(NopayOfferCacheTest, StoreFailuresReachTheCaller) {
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  // Under the same failing writes the three calls differ: store passes the failure on, clearOffer
  // ends without an error, and claimExposure still says yes, so an event is not lost when its time
  // cannot be saved.
  EXPECT_TRUE(settle(cache->store(std::make_shared<const NopayOffer>(eligible()), "")).hasError());
  EXPECT_FALSE(settle(cache->clearOffer()).hasError());
  EXPECT_TRUE(await(cache->claimExposure())) << "the event goes out unstamped";
}

}  // namespace
}  // namespace korvel::app
