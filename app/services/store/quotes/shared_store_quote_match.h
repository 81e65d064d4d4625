#pragma once

// Whether a backend's shared store quote fits the store purchase about to be made: the same
// store, storefront, plan, product, seat count, kind, trial and offer, and the store's own
// price, in the currency's minor units times the units bought, exactly the quote's amount.
// Money is compared as whole minor units in decimal digits, never as floating point.
//
//   sharedStoreMinorUnits("4.99", 2) == "499"
//   sharedStoreMinorUnits("4.995", 2) == std::nullopt     // not a whole number of cents
//   if (!sharedVpnNativePlanMatches(purchase)) ... do not offer the seat through the store ...

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/vpn_package_model.h"
#include "app/services/checkout/orders/order_response.h"
#include "app/services/checkout/orders/shared_store_quote.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The amount of a plain decimal text (digits, an optional fraction and exponent, at most 50
// characters, exponent within -30..30) in units of 10^-minorDigits (0 to 3), as decimal digits
// without leading zeros; none when it is not above 0 or not a whole number of those units.
std::optional<std::string> sharedStoreMinorUnits(std::string_view decimal, std::optional<std::int64_t> minorDigits);

// The quote has an expiry later than `now`.
bool sharedQuoteUnexpired(const SharedStoreQuote& quote, time::WallTime now);
// Both quotes show the same offer (their ids, availability, policy, basis and expiry aside).
bool sameDisplayedOffer(const SharedStoreQuote& a, const SharedStoreQuote& b);

struct SharedStorePurchase {
  Pricing pricing;
  std::string storeCurrency;
  // None for a base offer; "trial-7-days" for a trial on the play store.
  std::optional<std::string> offerId;
  // "apple" or "google_play".
  std::string provider;
  std::string productId;
  int units = 1;
  double rawPrice = 0;
  // The store's price as a plain decimal text, when it gives one.
  std::optional<std::string> storePriceText;
  std::optional<SharedStoreQuote> quote;
  std::optional<std::string> storefront;
  bool trial = false;
  time::WallTime now{};
};

bool sharedVpnNativePlanMatches(const SharedStorePurchase& purchase);

// The order reserved exactly this quote, with a store account token of the 8-4-4-4-12
// hexadecimal form.
bool sharedNativeReservationMatches(const OrderResponse& order, const SharedStoreQuote& quote);

}  // namespace korvel::app
