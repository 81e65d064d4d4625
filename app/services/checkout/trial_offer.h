#pragma once

// TrialOffer: a gateway subscription the account may start with a free trial, as quoted for
// a checkout country: the trial's days, the first charge date, the price per period, the
// period in months and the country the quote is for. The trial's days and months are the
// gateway trial offer's ("days", default 7; "months", default 1).

#include <string>
#include <string_view>

namespace korvel::app {

// Whether a checkout country (any case, blanks around it) allows crypto payment only: "IR".
bool isCryptoOnlyCheckoutCountry(std::string_view country);

struct TrialOffer {
  int days = 7;
  std::string firstCharge;
  std::string price;
  std::string currency = "USD";
  int months = 1;
  int maxQuantity = 2;
  bool offerWindow = true;
  std::string trialAb;
  // Upper case; empty when unknown.
  std::string checkoutCountry;

  std::string productId() const { return "gateway.subscription." + std::to_string(months) + "m"; }
  std::string period() const { return "P" + std::to_string(months) + "M"; }
  std::string priceText() const { return price + " " + currency; }
  bool cryptoOnly() const { return isCryptoOnlyCheckoutCountry(checkoutCountry); }

  friend bool operator==(const TrialOffer&, const TrialOffer&) = default;
};

}  // namespace korvel::app
