/*
 * Sorts a store refusal into a next step by searching its detail for known phrases and combining
 * the result with whether web checkout is allowed. That permission splits the two decisions, so
 * offerSite and askServer are never both true, and resolveStoreRefusal bundles them with the
 * permission itself.
 */
#include "app/services/store/refusal/store_refusal.h"

#include <array>

#include "app/localization/website_locale_prefix.h"
#include "app/services/site/site_endpoint.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

bool StoreRefusal::storeSaysUnavailable() const {
  static constexpr std::array<std::string_view, 8> kUnavailable{
      "billingunavailable", "billing unavailable", "billing_unavailable",   "itemunavailable",
      "serviceunavailable", "not available in your", "storekiterror", "unknown: storekit"};
  // The markers are lower case and matched anywhere in the text, so the detail is lowered first:
  // "BillingUnavailable" matches. An absent detail becomes empty and matches none.
  const std::string lower = text::asciiLower(detail.value_or(""));
  for (const std::string_view marker : kUnavailable) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

bool shouldOfferSite(const StoreRefusal& refusal, bool gatewayAllowed) {
  if (!gatewayAllowed) return false;
  // A cancellation counts here whatever its detail says, but does not by itself lead to the server
  // question.
  return refusal.storeSaysUnavailable() || refusal.kind == "canceled";
}

bool shouldAskServer(const StoreRefusal& refusal, bool gatewayAllowed) {
  if (gatewayAllowed) return false;
  return refusal.storeSaysUnavailable();
}

StoreRefusalOutcome resolveStoreRefusal(const StoreRefusal& refusal, bool gatewayAllowed) {
  return StoreRefusalOutcome{.offerSite = shouldOfferSite(refusal, gatewayAllowed),
                             .gatewayAllowed = gatewayAllowed,
                             .askServer = shouldAskServer(refusal, gatewayAllowed)};
}

std::string storeSignInUrl(std::string_view languageCode) {
  return SiteEndpoint::url(websiteLocalePrefix(languageCode) + "/sign-in");
}

}  // namespace korvel::app
