#pragma once

// AutofixPurchase: what a solution would buy: a package, its price as the backend writes it,
// the currency and the term.
//
//   std::optional<AutofixPurchase> p = AutofixPurchase::fromJson(
//       R"({"package_id":"p1","price":"4,99","currency":"eur","term":"3"})"_json);
//   p->amount() == 4.99; p->currency == "EUR"; p->period == "month"; p->term == 3

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct AutofixPurchase {
  std::string packageId;
  // As sent: a decimal with a comma or a point.
  std::string price;
  std::string currency;          // upper case
  std::string period = "month";  // "month" when not given
  std::int64_t term = 1;         // AutofixJson::_int of "term"; 1 when it does not read

  // None unless the value is an object with a "package_id".
  static std::optional<AutofixPurchase> fromJson(const json::Json& value);

  // The price with every "," read as "." as a decimal number; none when that is no number.
  std::optional<double> amount() const;

  friend bool operator==(const AutofixPurchase&, const AutofixPurchase&) = default;
};

}  // namespace korvel::app
