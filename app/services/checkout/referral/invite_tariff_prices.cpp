/*
 * Turns the catalogue into the lowest one-month prices and formats them for display.
 * invitePricingSources flattens the countries into sources with prices still as text, fromCatalog
 * parses them and keeps the minimum per kind, and format applies a discount to one of the results.
 */
#include "app/services/checkout/referral/invite_tariff_prices.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::optional<double> priceOf(const std::string& text) {
  std::optional<double> value = text::realNumber(text::trim(text));
  // Zero, negative and unreadable prices all become none, so they can never win as the lowest.
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

void keepLowest(std::optional<double>& lowest, std::optional<double> value) {
  if (value && (!lowest || *value < *lowest)) lowest = value;
}

}  // namespace

std::vector<VpnPricingSource> invitePricingSources(const std::vector<VpnCountry>& countries) {
  std::vector<VpnPricingSource> sources;
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      for (const Pricing& pricing : package.pricing) {
        VpnPricingSource source;
        const std::optional<std::int64_t> term = text::integerText(text::trim(pricing.term));
        source.termMonths = term ? static_cast<int>(*term) : 1;
        // A term of 1 with the period "Yearly" gives 12 months, and so does an unreadable term,
        // which counts as 1. Such sources are later left out of the monthly prices.
        if (text::asciiLower(pricing.period).starts_with("year")) source.termMonths *= 12;
        source.price = pricing.price;
        source.currency = pricing.currency;
        if (pricing.sharedVpn) {
          source.sharedPrice = pricing.sharedVpn->price;
          source.sharedCurrency = pricing.sharedVpn->currency;
          source.sharedAvailable = pricing.sharedVpn->available;
        }
        sources.push_back(std::move(source));
      }
    }
  }
  return sources;
}

InviteTariffPrices InviteTariffPrices::fromCatalog(const std::vector<VpnPricingSource>& sources) {
  InviteTariffPrices prices;
  const VpnPricingSource* first = nullptr;
  for (const VpnPricingSource& source : sources) {
    if (source.termMonths != 1) continue;
    // The first monthly source fixes the currency even when its own price is unreadable; later
    // sources in another currency are skipped, since amounts are not converted.
    if (!first) {
      first = &source;
      prices.currency = source.currency;
    }
    if (source.currency != prices.currency) continue;
    keepLowest(prices.personal, priceOf(source.price));
    // A missing shared currency compares unequal to the chosen one, so that shared price is left
    // out.
    if (source.sharedAvailable && source.sharedPrice && source.sharedCurrency == prices.currency) {
      keepLowest(prices.shared, priceOf(*source.sharedPrice));
    }
  }
  return prices;
}

std::optional<std::string> InviteTariffPrices::format(std::optional<double> price, int percentOff) const {
  if (!price || !std::isfinite(*price)) return std::nullopt;
  const std::int64_t cents = static_cast<std::int64_t>(std::llround(*price * 100.0));
  // Integer cents keep the rounding exact: 4.99 less 20 percent is 499 cents, (20 * 499 + 50) /
  // 100 = 100, leaving 399, shown as "3.99".
  const std::int64_t discount = percentOff >= 1 ? (percentOff * cents + 50) / 100 : 0;
  char amount[64];
  std::snprintf(amount, sizeof amount, "%.2f", static_cast<double>(cents - discount) / 100.0);
  if (text::asciiUpper(currency) == "USD") return std::string("$") + amount;
  return std::string(amount) + " " + currency;
}

}  // namespace korvel::app
