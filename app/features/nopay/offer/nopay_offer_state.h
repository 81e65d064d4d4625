#pragma once

// NopayOfferState: what the offer service hands out — the offer (none after a failed fetch and
// in a discarded state), the state of the home screen's card, the price hint to show (the
// offer's own, else the last remembered one), a running store price lookup, the API error of a
// failed fetch that was no refusal, and the account scope the state was made in.
//
//   NopayOfferState state = co_await service.load();
//   if (state.card == NopayCardState::offer) showCard(*state.offer);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/offer/records/nopay_card_state.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "app/features/nopay/offer/records/price_hint.h"
#include "app/features/nopay/price/nopay_price_inputs.h"
#include "app/features/nopay/store/nopay_store_price_handle.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The last price hint an offer carried, and when it was stored.
struct NopayCachedPrice {
  PriceHint hint;
  time::WallTime savedAt;

  friend bool operator==(const NopayCachedPrice&, const NopayCachedPrice&) = default;
};

// A remembered offer and when it was fetched.
struct NopayCachedOffer {
  std::shared_ptr<const NopayOffer> offer;
  time::WallTime savedAt;

  time::Duration age(time::WallTime at) const { return at - savedAt; }
};

struct NopayOfferState {
  std::shared_ptr<const NopayOffer> offer;
  NopayCardState card = NopayCardState::hidden;
  std::optional<PriceHint> priceHint;
  // The offer was fetched now (not taken from the cache) and carried its own hint.
  bool priceFresh = false;
  // The last price stored before this state was made.
  std::optional<NopayCachedPrice> cachedPrice;
  std::shared_ptr<NopayStorePriceHandle> storePrice;
  std::shared_ptr<const NopayError> error;
  std::int64_t scope = 0;

  // The price inputs of the hint and the store lookup's latest result; none without a hint.
  std::optional<NopayPriceInputs> priceInputs(std::string store, std::string countryCode = "",
                                              bool applePayAvailable = false) const;
};

}  // namespace korvel::app
