/*
 * Writes an amount as short decimal text by trying ever more digits until the text reads back as
 * the amount, and lets only unsigned plain decimals through for sharing.
 */
#include "app/services/store/prices/store_price_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>

#include "lib/text/number_text.h"

namespace korvel::app {

std::string storePriceDecimalText(double amount) {
  char buffer[64];
  if (std::isfinite(amount) && std::fabs(amount) < 1e15) {
    // Below 1 the tolerance stays at 1e-9 instead of shrinking with the amount.
    const double tolerance = 1e-9 * std::max(std::fabs(amount), 1.0);
    for (int digits = 0; digits <= 3; ++digits) {
      const int length = std::snprintf(buffer, sizeof buffer, "%.*f", digits, amount);
      if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) break;
      const std::string text(buffer, static_cast<std::size_t>(length));
      // For 4.99, "5" and "5.0" read back 0.01 off, so "4.99" is the first text accepted.
      const std::optional<double> back = text::realNumber(text);
      if (back && std::fabs(*back - amount) <= tolerance) return text;
    }
  }
  // May use an exponent: 1e15 gives "1e+15", which sharedStorePriceText turns into the empty text.
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, amount);
  return std::string(buffer, written.ptr);
}

std::string sharedStorePriceText(const std::optional<std::string>& priceText, double amount) {
  static const std::regex plainDecimal(R"(^[0-9]+(\.[0-9]+)?$)");
  const std::string text = priceText ? *priceText : storePriceDecimalText(amount);
  return std::regex_match(text, plainDecimal) ? text : std::string();
}

}  // namespace korvel::app
