/*
 * Turns the loaded offer into a flat record of price facts, and that record into event JSON. The
 * route of the price hint picks the source: the store lookup on the store route, the hint and the
 * cached price otherwise. The time is passed in rather than read here, so the caller decides which
 * clock ages the price.
 */
#include "app/features/nopay/ui/disclosure/nopay_disclosure.h"

#include <chrono>

#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

constexpr std::size_t kPriceOneMax = 16;

}  // namespace

json::Json NopayDisclosure::eventProps() const {
  json::Json p = json::Json::object();
  p["price_state"] = std::string(wireName(priceState));
  p["price_age_h"] = priceAgeH;
  p["wait_ms"] = waitMs;
  p["price_currency"] = priceCurrency;
  // Cut by code points rather than bytes, so a multi-byte currency sign is not split.
  p["price_one"] = std::string(text::firstCodePoints(priceOne, kPriceOneMax));
  p["trial_available"] = trialAvailable;
  p["pair_shown"] = pairShown;
  return p;
}

std::int64_t nopayPriceAgeHours(const NopayCachedPrice& price, time::WallTime at) {
  // Without this check a clock set back after the save would give a negative age. Otherwise 119
  // minutes count as 1 hour.
  if (at < price.savedAt) return 0;
  return std::chrono::duration_cast<std::chrono::hours>(at - price.savedAt).count();
}

std::optional<NopayDisclosure> nopayDisclosure(const NopayOfferState& offer, time::WallTime now,
                                               const std::string& store) {
  if (!offer.priceHint) return std::nullopt;
  const std::optional<NopayPriceInputs> inputs = offer.priceInputs(store);
  // A hint alone is not enough: without price inputs for this store the caller gets none rather
  // than a half-filled record.
  if (!inputs) return std::nullopt;
  const PriceHint& hint = *offer.priceHint;

  NopayDisclosure d;
  if (hint.route == NopayPriceRoute::store) {
    // The lookup's first state (the loading skeleton) is no answer yet.
    const NopayStorePriceResult* result =
        offer.storePrice && offer.storePrice->current().state != NopayPriceState::skeleton
            ? &offer.storePrice->current()
            : nullptr;
    d.priceState = result ? result->state : NopayPriceState::missing;
    d.waitMs = result ? result->ms : 0;
    d.priceAgeH = 0;
    d.trialAvailable = result && result->trialAvailable;
  } else {
    d.waitMs = 0;
    if (offer.priceFresh) {
      d.priceState = NopayPriceState::fresh;
      d.priceAgeH = 0;
    } else {
      d.priceState = NopayPriceState::cached;
      d.priceAgeH = offer.cachedPrice ? nopayPriceAgeHours(*offer.cachedPrice, now) : 0;
    }
    d.trialAvailable = hint.trialAvailable;
  }
  // Both routes share these three; a price the inputs do not have becomes an empty string.
  d.priceCurrency = hint.currency;
  d.priceOne = inputs->onePrice().value_or("");
  d.pairShown = hint.pairAvailable;
  return d;
}

}  // namespace korvel::app
