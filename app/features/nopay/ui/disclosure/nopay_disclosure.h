#pragma once

// NopayDisclosure: the price facts in force when the user accepts a start, as the disclosure
// events record them, and how they are read off the loaded offer.
//
//   if (auto d = nopayDisclosure(offerState, clock.wallNow(), store)) events.disclosureShown(d->eventProps());

#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/offer/nopay_offer_state.h"
#include "app/features/nopay/store/nopay_store_price_result.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopayDisclosure {
  NopayPriceState priceState = NopayPriceState::missing;
  std::int64_t priceAgeH = 0;
  std::int64_t waitMs = 0;
  std::string priceCurrency;
  std::string priceOne;
  bool trialAvailable = false;
  bool pairShown = false;

  // {price_state, price_age_h, wait_ms, price_currency, price_one (first 16 characters),
  // trial_available, pair_shown}.
  json::Json eventProps() const;

  friend bool operator==(const NopayDisclosure&, const NopayDisclosure&) = default;
};

// Whole hours from the price's saving to `at`, truncated; 0 when `at` lies before it.
std::int64_t nopayPriceAgeHours(const NopayCachedPrice& price, time::WallTime at);

// The disclosure of the offer state at `now` (the test drive's server-anchored time) for the
// store of that name; none without a price hint.
//  - store route: the store lookup's state ("missing" while it has not answered), its wait,
//    age 0, the store's trial flag;
//  - otherwise: wait 0; "fresh" with age 0 when the hint came with the offer just fetched,
//    else "cached" aged from the cached price (0 without one); the hint's trial flag.
std::optional<NopayDisclosure> nopayDisclosure(const NopayOfferState& offer, time::WallTime now,
                                               const std::string& store);

}  // namespace korvel::app
