#pragma once

// formatLikeStorePrice: an amount the store never formatted (a per-month price of a longer
// term, the price of several one-time units) written the way the store writes its own prices:
// the store's price text is cut into a template (what comes before and after the number, the
// fraction digits, the decimal and group separators) and the amount is written into it. With
// no store text, or one no template can be cut from, formatPerMonthFallback writes it.
//
//   formatLikeStorePrice("USD", "$4.99", 1.6633)                  == "$1.66"
//   formatLikeStorePrice("RUB", "1\u00A0990,00 ₽", 1234.5)        == "1\u00A0234,50 ₽"
//   formatLikeStorePrice("JPY", "¥1,200", 1234.5)                 == "¥1,235"
//   formatLikeStorePrice("CZK", "1.234 Kč", 1234.6)               == "1.235 Kč"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

// The ISO 4217 minor unit of a currency (0 for JPY, 3 for BHD); 2 when unknown.
int isoCurrencyDigits(std::string_view currencyCode);

struct StorePriceTemplate {
  std::string prefix;
  std::string suffix;
  int decimals = 0;
  std::string decimalSeparator = ".";
  std::optional<std::string> groupSeparator;

  // None when the text holds no number, or its separators contradict each other.
  static std::optional<StorePriceTemplate> parse(std::string_view priceText, std::string_view currencyCode);
  // The amount rounded to `decimals` (an exact tie rounds up), grouped and separated as the
  // template says.
  std::string format(double amount) const;

  friend bool operator==(const StorePriceTemplate&, const StorePriceTemplate&) = default;
};

std::string formatLikeStorePrice(std::string_view currencyCode, const std::optional<std::string>& storePriceText, double amount);

}  // namespace korvel::app
