#pragma once

// StoreRefusal: why an app store did not take a purchase — its kind ("launch_refused",
// "platform_exception", "stream_error", "canceled", or "store_offer_unavailable", which the
// subscription page sets itself), the store's error detail and the time from the start of the
// checkout to the refusal.
//
// resolveStoreRefusal decides where a refusal leads:
//
//   refusal                          web checkout allowed     not allowed
//   detail says store unavailable    offer the site           ask the backend first
//   "canceled"                       offer the site           nothing
//   any other kind                   nothing                  nothing
//
//   StoreRefusalOutcome o = resolveStoreRefusal({.kind = "canceled"}, /*gatewayAllowed=*/true);
//   o.offerSite == true && o.askServer == false

#include <optional>
#include <string>
#include <string_view>

#include "lib/time/clock.h"

namespace korvel::app {

struct StoreRefusal {
  std::string kind;
  std::optional<std::string> detail;
  time::Duration elapsed{};

  // The detail (lower-cased) names the store's billing, item or service as unavailable.
  bool storeSaysUnavailable() const;

  friend bool operator==(const StoreRefusal&, const StoreRefusal&) = default;
};

// The refusal the page sets itself when the store no longer sells the chosen offer.
inline StoreRefusal storeOfferUnavailableRefusal() { return StoreRefusal{.kind = "store_offer_unavailable"}; }

struct StoreRefusalOutcome {
  bool offerSite = false;
  bool gatewayAllowed = false;
  bool askServer = false;

  friend bool operator==(const StoreRefusalOutcome&, const StoreRefusalOutcome&) = default;
};

bool shouldOfferSite(const StoreRefusal& refusal, bool gatewayAllowed);
bool shouldAskServer(const StoreRefusal& refusal, bool gatewayAllowed);
StoreRefusalOutcome resolveStoreRefusal(const StoreRefusal& refusal, bool gatewayAllowed);

// The web site's sign-in address for a language (the current origin, the locale prefix and
// "/sign-in").
std::string storeSignInUrl(std::string_view languageCode);

}  // namespace korvel::app
