/*
 * Drives whole lookups on a test clock and checks what the handle shows, what it settles with and
 * what is remembered. The scripted store holds its answer back until a test completes it, so the
 * answer can be placed before or after either delay. Tests that use the live catalog cover the
 * path where the answer is empty from the start. Remembered prices have to be written before
 * begin, because a lookup reads them once at its start.
 */
#include "app/features/nopay/store/nopay_store_prices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// A store that answers when the test says so.
class ScriptedStore final : public NopayStoreQuery {
 public:
  async::Future<std::optional<NopayStorePriceResult>> query(PriceHint, NopayCachedStorePrices cached,
                                                           std::function<std::int64_t()> elapsedMs) override {
    seen = cached;
    // Kept so a test can read the lookup's own elapsed time at a moment it chooses.
    elapsed = std::move(elapsedMs);
    return answer.future();
  }
  async::Completer<std::optional<NopayStorePriceResult>> answer;
  NopayCachedStorePrices seen;
  std::function<std::int64_t()> elapsed;
};

class NopayStorePricesTest : public testing::AppLoopTest {
 protected:
  std::shared_ptr<NopayStorePrices> prices(std::shared_ptr<NopayStoreQuery> catalog) {
    // Tests call begin on the returned temporary; the running lookup holds its own shared_ptr, so
    // the object outlives that statement.
    return std::make_shared<NopayStorePrices>(NopayStorePrices::Parts{
        .catalog = std::move(catalog), .clock = nopayClock, .scheduler = RealNopayScheduler::shared()});
  }

  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  void remember(const std::string& text) {
    await(prefs()->setString(std::string(NopayStorePrices::kPreferenceKey), text));
  }
  json::Json remembered() {
    // With nothing stored this yields JSON null instead of failing on the absent text.
    return json::parse(prefs()->getString(NopayStorePrices::kPreferenceKey).value_or("null")).value();
  }


  void follow(const std::shared_ptr<NopayStorePriceHandle>& handle) {
    // The listener is stored inside the handle's own notifier, so a strong pointer here would be a
    // cycle that keeps the handle alive. Only results published after this call are recorded.
    handle->result().addListener([this, weak = std::weak_ptr(handle)] {
      if (auto live = weak.lock()) published.push_back(live->current());
    });
  }

  std::shared_ptr<const NopayClock> nopayClock = std::make_shared<const NopayClock>(NopayClock::sourcesOf(clock));
  std::vector<NopayStorePriceResult> published;
  PriceHint hint{.route = NopayPriceRoute::store};
};

NopayStorePriceResult missing(std::int64_t ms) { return {.state = NopayPriceState::missing, .ms = ms}; }
NopayStorePriceResult cached(std::string one, std::optional<std::string> pair) {
  return {.state = NopayPriceState::cached, .one = std::move(one), .pair = std::move(pair)};
}

TEST_F(NopayStorePricesTest, ThisPlatformEndsAtOnceWithTheRememberedPricesOrNone) {
  std::shared_ptr<NopayStorePrices> live = liveNopayStorePrices(nopayClock);
  std::shared_ptr<NopayStorePriceHandle> handle = live->begin(hint);
  // No time passes on the test clock, so the measured time is 0, not the 1000 of the missing
  // delay.
  EXPECT_EQ(await(handle->settled()), missing(0));
  EXPECT_EQ(handle->current(), missing(0));
  // Attached after the end on purpose: anything recorded from here on could only come from a timer
  // that was not cancelled.
  follow(handle);
  executor.advance(20s);
  EXPECT_TRUE(published.empty()) << "no timer publishes after the end";

  remember(R"({"one": "5,49 €", "pair": null})");
  handle = live->begin(hint);
  EXPECT_EQ(await(handle->settled()), cached("5,49 €", std::nullopt));
  follow(handle);
  executor.advance(20s);
  EXPECT_TRUE(published.empty());
  EXPECT_EQ(handle->current(), cached("5,49 €", std::nullopt));
}

TEST_F(NopayStorePricesTest, WithoutCacheMissingShowsAfterASecondAndTheAnswerSettles) {
  auto store = std::make_shared<ScriptedStore>();
  std::shared_ptr<NopayStorePriceHandle> handle = prices(store)->begin(hint);
  follow(handle);
  // One millisecond short of the missing delay, so the next two steps pin the boundary at exactly
  // 1000 ms.
  executor.advance(999ms);
  EXPECT_EQ(handle->current().state, NopayPriceState::skeleton);
  executor.advance(1ms);
  EXPECT_EQ(handle->current(), missing(1000));
  EXPECT_FALSE(handle->settled().isReady()) << "the missing delay does not settle";
  executor.advance(2s);
  // 999 ms + 1 ms + 2 s on the test clock.
  EXPECT_EQ(store->elapsed(), 3000);
  store->answer.complete(std::nullopt);
  EXPECT_EQ(await(handle->settled()), missing(3000));
  // The first entry carries the fixed delay, the second the measured time of the empty answer. The
  // skeleton is absent because it is the handle's initial value and is not published.
  EXPECT_EQ(published, (std::vector<NopayStorePriceResult>{missing(1000), missing(3000)}));
}

TEST_F(NopayStorePricesTest, GivingUpSettlesAndALateAnswerStillShows) {
  remember(R"({"one": "5 €", "pair": "9 €"})");
  auto store = std::make_shared<ScriptedStore>();
  std::shared_ptr<NopayStorePriceHandle> handle = prices(store)->begin(hint);
  follow(handle);
  // Lets the cache read finish before the clock is moved, so the cached prices are seen without
  // any delay.
  executor.runUntilIdle();
  EXPECT_EQ(handle->current(), cached("5 €", "9 €")) << "the remembered prices at once";
  EXPECT_EQ(store->seen, (NopayCachedStorePrices{"5 €", "9 €"}));
  executor.advance(10s);
  ASSERT_TRUE(handle->settled().isReady());
  EXPECT_EQ(handle->settled().value(), cached("5 €", "9 €"));

  // The 12000 is scripted to match 10 s + 2 s; runLookup passes a store result on without changing
  // its ms.
  const NopayStorePriceResult fresh{.state = NopayPriceState::fresh, .one = "4 €", .trialAvailable = true, .ms = 12000};
  executor.advance(2s);
  store->answer.complete(fresh);
  executor.runUntilIdle();
  EXPECT_EQ(handle->current(), fresh);
  EXPECT_EQ(handle->settled().value(), cached("5 €", "9 €")) << "settled once";
  // The fresh result has no pair, so "9 €" is carried over from the cache into the new record.
  EXPECT_EQ(remembered(), json::parse(R"({"one": "4 €", "pair": "9 €"})").value()) << "the remembered pair stays";
}

TEST_F(NopayStorePricesTest, GivingUpWithoutCacheIsMissing) {
  auto store = std::make_shared<ScriptedStore>();
  std::shared_ptr<NopayStorePriceHandle> handle = prices(store)->begin(hint);
  executor.advance(10s);
  ASSERT_TRUE(handle->settled().isReady());
  // The 1 s timer has shown missing(1000) by now but did not settle; the settled value carries the
  // 10 s delay.
  EXPECT_EQ(handle->settled().value(), missing(10000));
}

TEST_F(NopayStorePricesTest, DisposedHandleHearsNothingMore) {
  auto store = std::make_shared<ScriptedStore>();
  std::shared_ptr<NopayStorePriceHandle> handle = prices(store)->begin(hint);
  follow(handle);
  executor.advance(500ms);
  // Halfway to the missing delay, so both timers are still pending and have to be cancelled.
  handle->dispose();
  EXPECT_FALSE(handle->result().hasListeners());
  executor.advance(20s);
  store->answer.complete(NopayStorePriceResult{.state = NopayPriceState::fresh, .one = "4 €"});
  executor.runUntilIdle();
  EXPECT_TRUE(published.empty());
  // Disposing does not complete the settled future, so code that waits on it needs another way to
  // notice the end.
  EXPECT_FALSE(handle->settled().isReady());
  EXPECT_EQ(prefs()->getString(NopayStorePrices::kPreferenceKey), std::nullopt) << "nothing remembered either";
}

TEST_F(NopayStorePricesTest, UnusableRememberedPricesCountAsNone) {
  // In turn: an empty single price beside a usable pair, valid JSON that is not an object, broken
  // JSON, and a number where text is expected. Each leaves the lookup without a single price,
  // which alone decides between cached and missing.
  const std::vector<std::string> unusable = {R"({"one": "", "pair": "9 €"})", "[]", "{not json", R"({"one": 5})"};
  std::shared_ptr<NopayStorePrices> live = liveNopayStorePrices(nopayClock);
  for (const std::string& text : unusable) {
    SCOPED_TRACE(text);
    remember(text);
    EXPECT_EQ(await(live->begin(hint)->settled()).state, NopayPriceState::missing);
  }
}

}  // namespace
}  // namespace korvel::app
