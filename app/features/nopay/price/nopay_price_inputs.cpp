/*
 * Picks prices and trial from the store or from the hint, depending on the route, and sorts
 * payment wording by country. The gateway tests build on each other: isApplePayGateway asks
 * isRuGateway, which asks showRubleNote when the country is unknown.
 */
#include "app/features/nopay/price/nopay_price_inputs.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::optional<std::string> storePrice(const std::optional<std::string>& price) {
  if (!price) return std::nullopt;
  const std::string_view trimmed = text::trim(*price);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The amount is not checked as a number: "4.99" and "USD" give "4.99 USD".
std::optional<std::string> hintPrice(const std::string& amount, const std::string& currency) {
  if (amount.empty()) return std::nullopt;
  return amount + " " + currency;
}

std::string countryOf(const NopayPriceInputs& inputs) { return text::asciiUpper(text::trim(inputs.countryCode)); }

}  // namespace

bool NopayPriceInputs::isStore() const { return hint.route == NopayPriceRoute::store; }

std::optional<std::string> NopayPriceInputs::onePrice() const {
  return isStore() ? storePrice(storeOne) : hintPrice(hint.one, hint.currency);
}

std::optional<std::string> NopayPriceInputs::pairPrice() const {
  return isStore() ? storePrice(storePair) : hintPrice(hint.pair, hint.currency);
}

bool NopayPriceInputs::trialAvailable() const { return isStore() ? storeTrialAvailable : hint.trialAvailable; }

bool NopayPriceInputs::showRubleNote() const {
  if (hint.route != NopayPriceRoute::gateway || !hint.trialAvailable) return false;
  const std::string country = countryOf(*this);
  return country.empty() || country == "RU";
}

bool NopayPriceInputs::isRuGateway() const {
  if (isStore()) return false;
  const std::string country = countryOf(*this);
  // A known country decides alone, with or without a trial, so " ru " counts as Russian on any
  // route but the store. An empty one counts only on the gateway route with a trial.
  if (!country.empty()) return country == "RU";
  return showRubleNote();
}

bool NopayPriceInputs::isApplePayGateway() const {
  if (isStore() || isRuGateway()) return false;
  return applePayAvailable;
}

}  // namespace korvel::app
