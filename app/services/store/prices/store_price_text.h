#pragma once

// Plain decimal texts of store prices, for comparing a store's price with a backend quote.
//
//   storePriceDecimalText(299.0)  == "299"
//   storePriceDecimalText(4.9999) == "4.9999"    // no text of at most three digits is close
//   sharedStorePriceText("$4.99", 4.99)      == ""      // only plain decimals are sent
//   sharedStorePriceText(std::nullopt, 4.99) == "4.99"

#include <optional>
#include <string>

namespace korvel::app {

// The shortest fixed text with 0 to 3 fraction digits within 1e-9 (relative) of the amount;
// else the shortest text that reads back as the same number.
std::string storePriceDecimalText(double amount);

// The given text, or storePriceDecimalText of the amount without one, kept only when it is a
// plain decimal ("^[0-9]+(\.[0-9]+)?$"); else the empty text.
std::string sharedStorePriceText(const std::optional<std::string>& priceText, double amount);

}  // namespace korvel::app
