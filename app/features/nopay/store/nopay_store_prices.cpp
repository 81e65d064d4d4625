/*
 * Runs a price lookup as a background coroutine that feeds one handle. It reads the remembered
 * prices, arms one or two timers, asks the catalog and lets the answer choose the final result.
 * Timers and coroutine share the handle and its finished flag: until the answer the timers may
 * publish, after it only the coroutine does. New prices go back to the preferences through the
 * serial write queue, where a later lookup finds them.
 */
#include "app/features/nopay/store/nopay_store_prices.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
using std::chrono::microseconds;

// An empty price is no price, so callers need only test whether the optional is set.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

json::Json textOrNull(const std::optional<std::string>& text) { return text ? json::Json(*text) : json::Json(nullptr); }

// The remembered prices; none of them when nothing readable is stored.
async::Task<NopayCachedStorePrices> readCache() {
  std::optional<std::string> text;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    text = prefs->getString(NopayStorePrices::kPreferenceKey);
  } catch (...) {
    co_return NopayCachedStorePrices{};
  }
  if (!text) co_return NopayCachedStorePrices{};
  const std::optional<json::Json> value = json::readBounded(*text, NopayStorePrices::kMaxStoredBytes);
  if (!value || !value->is_object()) co_return NopayCachedStorePrices{};
  // A pair can survive without the single price: {"one": "", "pair": "9 €"} yields only a pair,
  // which runLookup still treats as no cache.
  co_return NopayCachedStorePrices{.one = nonEmpty(jString(*value, "one")), .pair = nonEmpty(jString(*value, "pair"))};
}

// Takes the prices by value, so they live in the coroutine frame across its waits even when the
// caller's copy is gone.
async::Task<void> writeCache(NopayCachedStorePrices prices) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const json::Json value = {{"one", textOrNull(prices.one)}, {"pair", textOrNull(prices.pair)}};
    // Invalid UTF-8 in a price is replaced, so it does not cost the whole write.
    std::string text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value();
    async::Future<bool> written = prefs->setString(std::string(NopayStorePrices::kPreferenceKey), std::move(text));
    co_await written;
  } catch (...) {
    // Only the next lookup's first picture suffers.
  }
}

std::int64_t wholeMs(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

NopayStorePriceResult cachedResult(const NopayCachedStorePrices& cache) {
  return {.state = NopayPriceState::cached, .one = cache.one, .pair = cache.pair, .ms = 0};
}

NopayStorePriceResult missingResult(std::int64_t ms) { return {.state = NopayPriceState::missing, .ms = ms}; }

// The shared pointers are parameters by value and so live in the coroutine frame; that keeps the
// parts reference and the handle valid across each wait.
async::Task<void> runLookup(std::shared_ptr<NopayStorePrices> prices, PriceHint hint,
                            std::shared_ptr<NopayStorePriceHandle> handle, microseconds start) {
  const NopayStorePrices::Parts& parts = prices->parts();
  async::Task<NopayCachedStorePrices> reading = readCache();
  const NopayCachedStorePrices cache = co_await reading;
  if (handle->disposed()) co_return;

  const std::weak_ptr<NopayStorePriceHandle> weak = handle;
  if (!cache.one) {
    const std::int64_t ms = wholeMs(parts.missingDelay);
    // The callback holds the handle weakly, so a pending timer does not keep it alive. It
    // publishes but does not settle, since the store may still answer before the give-up delay.
    handle->hold(parts.scheduler->once(parts.missingDelay, [weak, ms] {
      const std::shared_ptr<NopayStorePriceHandle> live = weak.lock();
      if (live && !live->finished() && !live->disposed()) live->publish(missingResult(ms));
    }));
  } else {
    handle->publish(cachedResult(cache));
  }
  const std::int64_t giveUpMs = wholeMs(parts.giveUpDelay);
  // Settles without calling finish, so a store answer after the give-up delay is still published.
  handle->hold(parts.scheduler->once(parts.giveUpDelay, [weak, cache, giveUpMs] {
    const std::shared_ptr<NopayStorePriceHandle> live = weak.lock();
    if (!live || live->finished() || live->disposed()) return;
    const NopayStorePriceResult result = cache.one ? cachedResult(cache) : missingResult(giveUpMs);
    live->publish(result);
    live->settle(result);
  }));

  const std::shared_ptr<const NopayClock> clock = parts.clock;
  std::optional<NopayStorePriceResult> fresh;
  try {
    // Arguments made before the wait: temporaries inside a co_await expression are not safe
    // on every compiler we build with.
    std::function<std::int64_t()> elapsedMs = [clock, start] { return (clock->monotonic() - start).count() / 1000; };
    async::Future<std::optional<NopayStorePriceResult>> asked = parts.catalog->query(hint, cache, std::move(elapsedMs));
    fresh = co_await asked;
  } catch (...) {
    fresh.reset();
  }
  // The store has answered: a late timer must not overwrite what follows.
  handle->finish();
  handle->cancelTimers();
  // Disposed during the wait: leaving here, before the write, means the answer is not remembered
  // either.
  if (handle->disposed()) co_return;

  NopayStorePriceResult result;
  if (fresh && fresh->one) {
    // An answer without a pair keeps the remembered pair: fresh "4 €" over cached "5 €" and "9 €"
    // stores "4 €" and "9 €", while the handle shows the fresh result with no pair.
    NopayCachedStorePrices remembered{.one = fresh->one, .pair = fresh->pair ? fresh->pair : cache.pair};
    prices->writes().add([remembered] { return writeCache(remembered); }).ignore();
    result = *fresh;
  } else if (!cache.one) {
    // Measured time, unlike the fixed delays the timers report: 3,000,000 microseconds become 3000
    // ms.
    result = missingResult((clock->monotonic() - start).count() / 1000);
  } else {
    result = cachedResult(cache);
  }
  handle->publish(result);
  // Leaves the settled result as it was if the give-up timer completed it first.
  handle->settle(result);
}

}  // namespace

std::shared_ptr<NopayStorePriceHandle> NopayStorePrices::begin(PriceHint hint) {
  // Read before the cache is, so measured times include that read; the two delays are armed only
  // after it.
  const microseconds start = _parts.clock->monotonic();
  auto handle = std::make_shared<NopayStorePriceHandle>();
  // shared_from_this needs an owning shared_ptr; an object without one would throw
  // std::bad_weak_ptr here.
  runLookup(shared_from_this(), std::move(hint), handle, start).future().ignore();
  return handle;
}

std::shared_ptr<NopayStorePrices> liveNopayStorePrices(std::shared_ptr<const NopayClock> clock) {
  return std::make_shared<NopayStorePrices>(NopayStorePrices::Parts{.catalog = std::make_shared<LiveNopayStoreCatalog>(),
                                                                    .clock = std::move(clock),
                                                                    .scheduler = RealNopayScheduler::shared()});
}

}  // namespace korvel::app
