/*
 * Reads the backend's trial reply into an offer and derives the values that depend on the checkout
 * country. Only eligibility and price can reject a reply; the other fields fall back to defaults.
 * The country is not read from the reply but set later by of(), with the same normalisation that
 * the crypto-only check uses.
 */
#include "app/services/checkout/trial_offer.h"

#include <limits>
#include <utility>

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The member as an int; `fallback` when absent, unreadable (a real number included) or out
// of range.
int integerOr(const json::Json& object, std::string_view key, int fallback) {
  // The value is read as 64 bits and checked before it is narrowed: 99999999999 gives the fallback
  // instead of a wrapped number.
  const std::optional<std::int64_t> value = json::lenientInteger(object, key, json::RealNumbers::refused);
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(*value);
}

std::string upperCountry(std::string_view country) { return text::asciiUpper(text::trimUnicodeSpace(country)); }

}  // namespace

bool isCryptoOnlyCheckoutCountry(std::string_view country) { return upperCountry(country) == "IR"; }

std::optional<TrialOffer> TrialOffer::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const json::Json* eligible = json::anyMember(value, "eligible");
  // The type is checked before the value is read, so 1 and "true" are refused.
  if (eligible == nullptr || !eligible->is_boolean() || !eligible->get<bool>()) return std::nullopt;
  // Starts from the struct's defaults, which then serve as the fallbacks: without "days" the offer
  // keeps 7.
  TrialOffer offer;
  offer.price = json::memberTextForm(value, "price").value_or("");
  // The test is on the text, so a price of number 0 becomes "0" and is accepted.
  if (offer.price.empty()) return std::nullopt;
  offer.days = integerOr(value, "days", offer.days);
  offer.firstCharge = json::memberTextForm(value, "first_charge").value_or("");
  offer.currency = json::memberTextForm(value, "currency").value_or(offer.currency);
  offer.months = integerOr(value, "months", offer.months);
  offer.maxQuantity = integerOr(value, "max_quantity", offer.maxQuantity);
  offer.offerWindow = json::lenientFlag(value, "offer_window").value_or(true);
  offer.trialAb = json::memberTextForm(value, "trial_ab").value_or("");
  return offer;
}

std::string TrialOffer::fingerprint() const {
  // Days, quantity, window and experiment arm are left out, so offers that differ only in those
  // share a fingerprint.
  return "gateway|" + std::to_string(months) + "|" + priceText() + "|" + firstCharge;
}

TrialOffer TrialOffer::of(TrialOffer offer, std::string_view checkoutCountry) {
  offer.checkoutCountry = upperCountry(checkoutCountry);
  return offer;
}

}  // namespace korvel::app
