/*
 * Joins a state's price hint with the store, country and Apple Pay values of the caller and, when
 * a store price lookup is attached, with that lookup's latest result.
 */
#include "app/features/nopay/offer/nopay_offer_state.h"

#include <utility>

namespace korvel::app {

std::optional<NopayPriceInputs> NopayOfferState::priceInputs(std::string store, std::string countryCode,
                                                             bool applePayAvailable) const {
  if (!priceHint) return std::nullopt;
  NopayPriceInputs inputs{.hint = *priceHint,
                          .store = std::move(store),
                          .countryCode = std::move(countryCode),
                          .applePayAvailable = applePayAvailable};
  // Without a lookup the three store fields keep the defaults of NopayPriceInputs.
  if (storePrice) {
    const NopayStorePriceResult& latest = storePrice->current();
    inputs.storeOne = latest.one;
    inputs.storePair = latest.pair;
    inputs.storeTrialAvailable = latest.trialAvailable;
  }
  return inputs;
}

}  // namespace korvel::app
