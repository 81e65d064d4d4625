/*
 * Decides which offer state to show: a cached offer when it is recent enough, otherwise a fetched
 * one. Both paths end in finish(), which adds the price, starts the store price lookup and reports
 * the exposure. An account scope number taken at the start is checked again after awaits, and a
 * load whose account has changed ends in an empty hidden state. Simultaneous fetches for one
 * account share a request, and a hidden card from the cache also starts a background fetch whose
 * result goes to the _recheck callback.
 */
#include "app/features/nopay/offer/nopay_offer_service.h"

#include <exception>
#include <utility>

#include "app/features/nopay/api/client/nopay_error.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

NopayOfferState discarded(std::int64_t scope) {
  return {.offer = nullptr, .card = NopayCardState::hidden, .priceFresh = false, .scope = scope};
}

// The refusals that are answers about this user rather than failures: they become an offer
// with that reason, cached by its lifetime.
std::optional<NopayOfferReason> refusalFor(NopayErrorCode code) {
  // Codes left to the default stay failures: they are not cached and the caller gets the error
  // itself. A contract mismatch is treated as disabled.
  switch (code) {
    case NopayErrorCode::disabled:
    case NopayErrorCode::contractMismatch:
      return NopayOfferReason::disabled;
    case NopayErrorCode::country:
      return NopayOfferReason::country;
    case NopayErrorCode::platform:
      return NopayOfferReason::platform;
    case NopayErrorCode::minBuild:
      return NopayOfferReason::minBuild;
    case NopayErrorCode::hasService:
      return NopayOfferReason::hasService;
    case NopayErrorCode::busy:
      return NopayOfferReason::busy;
    default:
      return std::nullopt;
  }
}

// Builds an offer in the supported contract, because lifetimeOf() gives zero for others and the
// refusal would then never be cached.
std::shared_ptr<const NopayOffer> refusal(NopayOfferReason reason) {
  NopayOffer offer;
  offer.contract = std::string(kNopayOfferContract);
  offer.eligible = false;
  offer.reason = reason;
  // No reason has a base lifetime above a day, so this value shortens none of them: disabled keeps
  // its 3600 s, and busy keeps zero.
  offer.offerTtlS = 86400;
  offer.doorsScope = NopayDoorsScope::nopay;
  return std::make_shared<const NopayOffer>(std::move(offer));
}

template <class E>
json::Json wireOrNull(const std::optional<E>& value) {
  return value ? json::Json(wireName(*value)) : json::Json(nullptr);
}

}  // namespace

NopayOfferService::NopayOfferService(Parts parts) : _parts(std::move(parts)) {}

// Gives a new number whenever the key differs from the one seen last, and for the very first call
// even with an empty key. Going from account A to B and back to A yields three different scopes if
// each change is seen, so work begun in the first A period does not match the last.
std::int64_t NopayOfferService::accountScope() {
  std::string key = _parts.accountKey ? _parts.accountKey() : "";
  if (!_lastKey || *_lastKey != key) {
    _lastKey = std::move(key);
    ++_scope;
  }
  return _scope;
}

async::Future<NopayOfferState> NopayOfferService::load(bool force) { return loadTask(shared_from_this(), force); }

async::Future<void> NopayOfferService::forgetOffer() { return _parts.cache->clearOffer(); }

async::Task<NopayOfferState> NopayOfferService::loadTask(std::shared_ptr<NopayOfferService> self, bool force) {
  const std::int64_t scope = self->accountScope();
  // Read right after accountScope(), with no await between, so the key and the scope belong
  // together.
  const std::string key = self->_lastKey.value_or("");
  if (!force) {
    async::Future<std::optional<NopayCachedOffer>> reading = self->_parts.cache->read(key);
    const std::optional<NopayCachedOffer> cached = co_await reading;
    if (self->movedOn(scope)) co_return discarded(scope);
    // A second limit on top of the cache's own lifetime: an older cached offer is still valid
    // there but is fetched anew here.
    if (cached && cached->age(async::Executor::current()->clock().wallNow()) < kReuseAtMost) {
      async::Future<NopayOfferState> finishing = finish(self, cached->offer, true, scope);
      NopayOfferState state = co_await finishing;
      // The user may have become eligible since the refusal was cached. The flag is set before the
      // task starts, so further loads meanwhile do not start a second recheck.
      if (state.card == NopayCardState::hidden && !cached->offer->eligible && !self->_recheckRunning) {
        self->_recheckRunning = true;
        recheckInBackground(self, key, scope).future().ignore();
      }
      // Returned without waiting for the recheck, whose result arrives separately.
      co_return state;
    }
  }
  async::Future<NopayOfferState> fetching = self->fetch(key, scope);
  co_return co_await fetching;
}

async::Future<NopayOfferState> NopayOfferService::fetch(std::string accountKey, std::int64_t scope) {
  // The scope must match as well as the key, since a request begun under an earlier scope would
  // end as discarded for this caller.
  if (_inflight && _inflight->accountKey == accountKey && _inflight->scope == scope) return _inflight->state;
  const std::uint64_t id = ++_fetches;
  async::Future<NopayOfferState> state = fetchOnce(shared_from_this(), accountKey, scope);
  // A fetch that finished inside fetchOnce is not remembered at all.
  if (state.isReady()) return state;
  _inflight = Inflight{.accountKey = std::move(accountKey), .scope = scope, .id = id, .state = state};
  // The service stores this future, so a strong reference in its callback would make the two keep
  // each other alive.
  std::weak_ptr<NopayOfferService> weak = weak_from_this();
  state.onComplete([weak, id](const async::Future<NopayOfferState>&) {
    // The id guards a newer entry: if fetch 1 is still pending when the account changes and fetch
    // 2 is remembered, the end of fetch 1 must not erase entry 2.
    if (std::shared_ptr<NopayOfferService> self = weak.lock(); self && self->_inflight && self->_inflight->id == id) {
      self->_inflight.reset();
    }
  });
  return state;
}

// Sorts the outcome three ways: an offer is stored and finished, a refusal becomes an offer and
// takes the same path, and another NopayError gives a hidden state with the error and the last
// known price.
async::Task<NopayOfferState> NopayOfferService::fetchOnce(std::shared_ptr<NopayOfferService> self,
                                                          std::string accountKey, std::int64_t scope) {
  std::shared_ptr<const NopayOffer> offer;
  std::shared_ptr<const NopayError> error;
  try {
    async::Future<std::shared_ptr<const NopayOffer>> asked = self->_parts.api->fetchOffer();
    offer = co_await asked;
  } catch (const NopayError& e) {
    // Copied out so that the handling below, which awaits, can run outside the catch block, where
    // co_await is not allowed.
    error = std::make_shared<const NopayError>(e);
  }
  // A source that answers no offer at all answered nothing readable.
  if (!offer && !error) error = std::make_shared<const NopayError>(NopayErrorCode::badResponse);
  if (error) {
    if (self->movedOn(scope)) co_return discarded(scope);
    const std::optional<NopayOfferReason> reason = refusalFor(error->code());
    if (!reason) {
      async::Future<std::optional<NopayCachedPrice>> reading = self->_parts.cache->lastPrice();
      const std::optional<NopayCachedPrice> last = co_await reading;
      NopayOfferState failed{.offer = nullptr, .card = NopayCardState::hidden, .priceFresh = false, .scope = scope};
      if (last) failed.priceHint = last->hint;
      failed.cachedPrice = last;
      failed.error = error;
      co_return failed;
    }
    offer = refusal(*reason);
  }
  if (self->movedOn(scope)) co_return discarded(scope);
  // Awaited before finish(), so the last price read there already includes the hint this offer
  // brought.
  async::Future<void> storing = self->_parts.cache->store(offer, accountKey);
  co_await storing;
  async::Future<NopayOfferState> finishing = finish(self, offer, false, scope);
  co_return co_await finishing;
}

async::Task<NopayOfferState> NopayOfferService::finish(std::shared_ptr<NopayOfferService> self,
                                                       std::shared_ptr<const NopayOffer> offer, bool cached,
                                                       std::int64_t scope) {
  if (self->movedOn(scope)) co_return discarded(scope);
  async::Future<std::optional<NopayCachedPrice>> reading = self->_parts.cache->lastPrice();
  const std::optional<NopayCachedPrice> cachedPrice = co_await reading;
  if (self->movedOn(scope)) co_return discarded(scope);
  std::optional<PriceHint> hint = offer->priceHint;
  // The offer's own hint wins; the stored one only fills a gap.
  if (!hint && cachedPrice) hint = cachedPrice->hint;
  const NopayCardState card = nopayCardStateFor(*offer);
  std::shared_ptr<NopayStorePriceHandle> handle;
  // The store is asked only when the hint's route is the store and the card is one of the two
  // listed here; otherwise the handle stays null.
  if (hint && hint->route == NopayPriceRoute::store &&
      (card == NopayCardState::offer || card == NopayCardState::returnWindow) && self->_parts.storePrices) {
    handle = self->_parts.storePrices->begin(*hint);
  }
  async::Future<void> exposing = exposure(self, offer, cached);
  co_await exposing;
  // The lookup may already be running, and since this state is thrown away no caller would receive
  // the handle to dispose of it.
  if (self->movedOn(scope)) {
    if (handle) handle->dispose();
    co_return discarded(scope);
  }
  co_return NopayOfferState{.offer = offer,
                            .card = card,
                            .priceHint = hint,
                            .priceFresh = !cached && offer->priceHint.has_value(),
                            .cachedPrice = cachedPrice,
                            .storePrice = handle,
                            .error = nullptr,
                            .scope = scope};
}

async::Task<void> NopayOfferService::exposure(std::shared_ptr<NopayOfferService> self,
                                              std::shared_ptr<const NopayOffer> offer, bool cached) {
  // Left before claiming, so an ineligible offer without an arm does not use up the day's single
  // exposure.
  if (!offer->arm && !offer->eligible) co_return;
  async::Future<bool> claiming = self->_parts.cache->claimExposure();
  const bool due = co_await claiming;
  if (!due || !self->_parts.feed) co_return;
  // The event describes the hint the offer itself carried, not the stored one that finish() may
  // have put in its place.
  const std::optional<PriceHint>& own = offer->priceHint;
  json::Json properties = {
      {"arm", offer->arm ? json::Json(*offer->arm) : json::Json(nullptr)},
      {"eligible", offer->eligible},
      {"reason", wireOrNull(offer->reason)},
      {"flow", wireOrNull(offer->flow)},
      {"cached", cached},
      {"price_currency", own ? json::Json(own->currency) : json::Json(nullptr)},
      {"price_route", own ? json::Json(wireName(own->route)) : json::Json(nullptr)},
      {"pair_available", own ? json::Json(own->pairAvailable) : json::Json(nullptr)},
      {"build", self->_parts.build},
  };
  try {
    self->_parts.feed("nopay_offer_exposed", std::move(properties));
  } catch (...) {
    // The event is a report; the offer stands without it.
  }
}

// Goes through fetch(), so it joins a request already under way for the same account and scope.
async::Task<void> NopayOfferService::recheckInBackground(std::shared_ptr<NopayOfferService> self,
                                                         std::string accountKey, std::int64_t scope) {
  std::optional<NopayOfferState> fresh;
  try {
    async::Future<NopayOfferState> fetching = self->fetch(accountKey, scope);
    fresh = co_await fetching;
  } catch (...) {
    fresh.reset();
  }
  // Reached after a failure too, as everything thrown above is caught; left set, it would block
  // later rechecks. It is cleared before the callback, so a load made from there can start a new
  // one.
  self->_recheckRunning = false;
  const std::string current = self->_parts.accountKey ? self->_parts.accountKey() : "";
  // Failed and discarded fetches carry no offer and are not reported. A refusal does carry one, so
  // the callback also hears that the answer is still no.
  if (fresh && fresh->offer && current == accountKey && self->_recheck) self->_recheck(*fresh);
}

}  // namespace korvel::app
