/*
 * Keeps the offer, the last price hint and the exposure stamp under three separate preference
 * keys. Each public method only puts a coroutine on the serial queue, so a read-then-write such as
 * claiming an exposure is not interleaved with another operation of the same cache object. Reading
 * an offer checks version, fields, account and age in turn. Both storing and reading use
 * lifetimeOf(), so a changed lifetime rule also applies to offers stored earlier.
 */
#include "app/features/nopay/offer/nopay_offer_cache.h"

#include <utility>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
using Clock = std::function<time::WallTime()>;

std::string compact(const json::Json& value) {
  return json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value();
}

// Missing, too long, unreadable and non-object texts all come back as none, so callers treat a
// damaged record like an absent one.
std::optional<json::Json> storedObject(const Preferences& prefs, std::string_view key) {
  const std::optional<std::string> text = prefs.getString(key);
  if (!text) return std::nullopt;
  std::optional<json::Json> value = json::readBounded(*text, NopayOfferCache::kMaxStoredBytes);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

// The parameters are taken by value because the coroutine suspends at its first await and needs
// its own copies afterwards.
async::Task<std::optional<NopayCachedOffer>> readTask(std::string accountKey, Clock wallNow) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<json::Json> record = storedObject(*prefs, NopayOfferCache::kOfferKey);
    if (!record) co_return std::nullopt;
    const json::Json* version = json::anyMember(*record, "v");
    // Checked before the other fields, since a record of another version may give them another
    // shape. The removal is awaited inside the queued job, so it cannot delete an offer stored by
    // a later call.
    if (version == nullptr || !version->is_number_integer() || jIntValue(*version) != NopayOfferCache::kVersion) {
      async::Future<bool> removed = prefs->remove(std::string(NopayOfferCache::kOfferKey));
      co_await removed;
      co_return std::nullopt;
    }
    const std::optional<std::int64_t> savedAt = jInt(*record, "saved_at");
    const json::Json* offerJson = jObject(*record, "offer");
    if (!savedAt || offerJson == nullptr) co_return std::nullopt;
    // A record of another account is ignored but left in place; there is one record in all, and
    // the next store replaces or removes it.
    if (jString(*record, "account").value_or("") != accountKey) co_return std::nullopt;
    auto offer = std::make_shared<const NopayOffer>(NopayOffer::fromJson(*offerJson));
    const time::Duration lifetime = NopayOfferCache::lifetimeOf(*offer);
    const time::WallTime saved = time::fromUnixMillis(*savedAt);
    // Age equal to the lifetime already counts as expired: an offer good for 600 s is returned at
    // 599 s and not at 600 s.
    if (lifetime == time::Duration::zero() || wallNow() - saved >= lifetime) co_return std::nullopt;
    co_return NopayCachedOffer{.offer = std::move(offer), .savedAt = saved};
  } catch (...) {
    co_return std::nullopt;
  }
}

async::Task<void> storeTask(std::shared_ptr<const NopayOffer> offer, std::string accountKey, Clock wallNow) {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  const std::int64_t now = time::toUnixMillis(wallNow());
  // Comes before the lifetime check, so an offer that may not be cached still updates the last
  // price. An offer without a hint leaves the earlier price standing.
  if (offer->priceHint) {
    json::Json price = json::Json::object();
    price["saved_at"] = now;
    price["hint"] = offer->priceHint->toJson();
    std::string text = compact(price);
    async::Future<bool> written = prefs->setString(std::string(NopayOfferCache::kPriceKey), std::move(text));
    co_await written;
  }
  // Removing matters here: returning without it would leave an older offer to be read although a
  // newer answer has replaced it.
  if (NopayOfferCache::lifetimeOf(*offer) == time::Duration::zero()) {
    async::Future<bool> removed = prefs->remove(std::string(NopayOfferCache::kOfferKey));
    co_await removed;
    co_return;
  }
  json::Json record = json::Json::object();
  record["v"] = NopayOfferCache::kVersion;
  record["saved_at"] = now;
  record["account"] = accountKey;
  record["offer"] = offer->toJson();
  std::string text = compact(record);
  async::Future<bool> written = prefs->setString(std::string(NopayOfferCache::kOfferKey), std::move(text));
  co_await written;
}

// The price has no age limit or account check; the save time goes back with the hint for the
// caller to judge.
async::Task<std::optional<NopayCachedPrice>> lastPriceTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<json::Json> record = storedObject(*prefs, NopayOfferCache::kPriceKey);
    if (!record) co_return std::nullopt;
    const std::optional<std::int64_t> savedAt = jInt(*record, "saved_at");
    const json::Json* hint = jObject(*record, "hint");
    if (!savedAt || hint == nullptr) co_return std::nullopt;
    co_return NopayCachedPrice{.hint = PriceHint::fromJson(*hint), .savedAt = time::fromUnixMillis(*savedAt)};
  } catch (...) {
    co_return std::nullopt;
  }
}

async::Task<void> clearTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    async::Future<bool> removed = prefs->remove(std::string(NopayOfferCache::kOfferKey));
    co_await removed;
  } catch (...) {
    // A record left behind still ages out by its lifetime.
  }
}

// Reads the old stamp and writes the new one in a single queued job, so of two claims made
// together the second sees the first one's stamp and gets false. With a stamp at second 0, a claim
// at 86399 is refused and one at 86400 succeeds.
async::Task<bool> claimExposureTask(Clock wallNow) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const time::WallTime now = wallNow();
    if (const std::optional<std::int64_t> last = prefs->getInt(NopayOfferCache::kExposedKey)) {
      if (now - time::fromUnixMillis(*last) < NopayOfferCache::kExposureInterval) co_return false;
    }
    async::Future<bool> written = prefs->setInt(std::string(NopayOfferCache::kExposedKey), time::toUnixMillis(now));
    co_await written;
  } catch (...) {
    // Without the stamp the event still goes out.
  }
  co_return true;
}

}  // namespace

NopayOfferCache::NopayOfferCache(std::function<time::WallTime()> wallNow) : _wallNow(std::move(wallNow)) {
  if (!_wallNow) {
    // The executor is looked up at each call, not at construction, so the cache can be created
    // before one is running.
    _wallNow = [] { return async::Executor::current()->clock().wallNow(); };
  }
}

async::Future<std::optional<NopayCachedOffer>> NopayOfferCache::read(std::string accountKey) {
  // The job copies the key and the clock instead of capturing this, so it does not depend on the
  // cache object's members when its turn comes.
  return _queue->add([accountKey = std::move(accountKey), clock = _wallNow] { return readTask(accountKey, clock); });
}

async::Future<void> NopayOfferCache::store(std::shared_ptr<const NopayOffer> offer, std::string accountKey) {
  return _queue->add([offer = std::move(offer), accountKey = std::move(accountKey), clock = _wallNow] {
    return storeTask(offer, accountKey, clock);
  });
}

async::Future<std::optional<NopayCachedPrice>> NopayOfferCache::lastPrice() {
  return _queue->add([] { return lastPriceTask(); });
}

async::Future<void> NopayOfferCache::clearOffer() {
  return _queue->add([] { return clearTask(); });
}

async::Future<bool> NopayOfferCache::claimExposure() {
  return _queue->add([clock = _wallNow] { return claimExposureTask(clock); });
}

// Picks a base from the answer, then lets the server's value shorten it but never lengthen it. For
// the reason used (600 s), an offer_ttl_s of 300 gives 300 and one of 7200 gives 600.
time::Duration NopayOfferCache::lifetimeOf(const NopayOffer& offer) {
  using std::chrono::seconds;
  if (!offer.contractSupported()) return time::Duration::zero();
  seconds base{0};
  if (offer.eligible) {
    base = seconds(86400);
  } else if (offer.reason) {
    switch (*offer.reason) {
      case NopayOfferReason::used:
      case NopayOfferReason::control:
        base = seconds(600);
        break;
      case NopayOfferReason::disabled:
      case NopayOfferReason::country:
      case NopayOfferReason::platform:
      case NopayOfferReason::minBuild:
        base = seconds(3600);
        break;
      // The base stays 0, and a positive offer_ttl_s cannot be below that, so these answers are
      // not cached whatever the server sends.
      case NopayOfferReason::busy:
      case NopayOfferReason::hasService:
        break;
    }
  }
  if (offer.offerTtlS > 0 && seconds(offer.offerTtlS) < base) return seconds(offer.offerTtlS);
  return base;
}

}  // namespace korvel::app
