#pragma once

// TrialOffer: the backend's gateway trial offer (the "data" of the trial reply): the trial's
// days, the first charge date, the price per period, the period in months, the largest
// quantity, whether the welcome window may show it and the experiment arm; and, once quoted
// for a checkout (TrialOffer::of), the checkout country (upper case, empty when unknown) with
// the names the checkout shows it under. Every value is read through its text form; an integer
// that does not parse takes its default, a truth value is off only for false, 0, "false" or
// "0". GatewayTrialOffer names the offer as read, before any country.
//
//   std::optional<GatewayTrialOffer> offer = GatewayTrialOffer::fromJson(reply["data"]);
//   TrialOffer quoted = TrialOffer::of(*offer, "DE");   // quoted.fingerprint(), quoted.cryptoOnly()

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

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
  // "gateway|<months>|<price> <currency>|<first charge>": equal for the same offer.
  std::string fingerprint() const;

  // None unless the value is an object whose "eligible" is exactly true and whose "price",
  // as text, is not empty; the checkout country is left empty.
  static std::optional<TrialOffer> fromJson(const json::Json& value);
  // The offer quoted for a checkout country (upper-cased, blanks trimmed).
  static TrialOffer of(TrialOffer offer, std::string_view checkoutCountry);

  friend bool operator==(const TrialOffer&, const TrialOffer&) = default;
};

using GatewayTrialOffer = TrialOffer;

}  // namespace korvel::app
