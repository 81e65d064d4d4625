#pragma once

// InviteTariffPrices: the cheapest monthly prices of a personal and of a shared VPN service,
// shown beside the plans the user may invite friends to. Made from the location catalogue's
// prices (one VpnPricingSource per price of every package of every country).
//
//   InviteTariffPrices prices = InviteTariffPrices::fromCatalog(invitePricingSources(countries));
//   prices.format(4.99, 20) == "$3.99";   // in "USD"; 5 in "EUR" gives "5.00 EUR"

#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"

namespace korvel::app {

// One price of the catalogue, reduced to what the invite prices need.
struct VpnPricingSource {
  // The price's "term" as an integer (1 when it does not parse), times 12 for a yearly period.
  int termMonths = 1;
  std::string price;
  std::string currency;
  std::optional<std::string> sharedPrice;
  std::optional<std::string> sharedCurrency;
  bool sharedAvailable = false;

  bool operator==(const VpnPricingSource&) const = default;
};

// Every price of every package of every country, in catalogue order.
std::vector<VpnPricingSource> invitePricingSources(const std::vector<VpnCountry>& countries);

struct InviteTariffPrices {
  std::optional<double> personal;
  std::optional<double> shared;
  std::string currency = "USD";

  // Only 1-month sources count; the currency is the first one's; the personal price is the
  // lowest price above 0 in that currency; the shared price the lowest shared price above 0
  // in that currency whose shared variant is available. No monthly source: no prices, "USD".
  static InviteTariffPrices fromCatalog(const std::vector<VpnPricingSource>& sources);

  // None for no price. The price in whole cents (halves away from zero) less `percentOff`
  // percent of it (rounded half up, when 1 or more), with two decimals: "$" before it in
  // "USD" (any case), else followed by a space and the currency as stored.
  std::optional<std::string> format(std::optional<double> price, int percentOff = 0) const;

  bool operator==(const InviteTariffPrices&) const = default;
};

}  // namespace korvel::app
