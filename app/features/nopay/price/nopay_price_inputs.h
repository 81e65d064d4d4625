#pragma once

// NopayPriceInputs: what the price lines of a kept route are made from — the offer's price
// hint, the app store's own prices when the route is sold through a store, and the user's
// country (which decides whether the Russian payment gateway's wording applies).
//
//   NopayPriceInputs inputs{.hint = hint, .countryCode = "DE"};
//   inputs.onePrice() == "4.99 USD"

#include <optional>
#include <string>

#include "app/features/nopay/offer/records/price_hint.h"

namespace korvel::app {

struct NopayPriceInputs {
  PriceHint hint;
  // Display name of the app store; empty on this platform.
  std::string store;
  // The store's prices for one service and for a pair.
  std::optional<std::string> storeOne;
  std::optional<std::string> storePair;
  bool storeTrialAvailable = false;
  std::string countryCode;
  // Never offered on this platform; kept so the wording stays complete.
  bool applePayAvailable = false;

  // The hint's route is the store.
  bool isStore() const;
  // For the store route the store's price, trimmed (none when absent or blank); otherwise the
  // hint's amount followed by a space and the currency (none when the amount is empty).
  std::optional<std::string> onePrice() const;
  std::optional<std::string> pairPrice() const;
  // The store's trial for the store route, else the hint's.
  bool trialAvailable() const;
  // The gateway route with a trial, for a user in Russia or of unknown country.
  bool showRubleNote() const;
  // Not the store route; for a known country whether it is Russia, else showRubleNote().
  bool isRuGateway() const;
  // Neither the store route nor a Russian gateway, and Apple Pay can be offered.
  bool isApplePayGateway() const;

  friend bool operator==(const NopayPriceInputs&, const NopayPriceInputs&) = default;
};

}  // namespace korvel::app
