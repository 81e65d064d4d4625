/*
 * Turns a currency code and a monthly amount into display text by fixing the number of decimals
 * for the currency and then adding a symbol or the code itself; only rouble amounts are grouped in
 * threes.
 */
#include "app/services/store/per_month_price.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace korvel::app {

namespace {

int decimalsOf(std::string_view currency) {
  static constexpr std::array<std::string_view, 9> kWhole{"RUB", "IDR", "JPY", "KRW", "VND", "CLP", "HUF", "ISK", "UGX"};
  static constexpr std::array<std::string_view, 7> kThree{"BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND"};
  for (std::string_view c : kWhole) {
    if (c == currency) return 0;
  }
  for (std::string_view c : kThree) {
    if (c == currency) return 3;
  }
  return 2;
}

std::string fixed(double amount, int decimals) {
  // The longest double has 309 digits before the point, so even with a sign and three decimals it
  // fits.
  char buffer[512];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, amount);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return "0";
  return std::string(buffer, static_cast<std::size_t>(length));
}

// Blanks between groups of three digits of a whole number ("1290" -> "1 290").
std::string grouped(const std::string& digits) {
  const bool negative = !digits.empty() && digits[0] == '-';
  const std::string body = negative ? digits.substr(1) : digits;
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // For "1290" the blank falls at i = 1, where three digits remain; the sign is cut off first,
    // or "-129" would become "- 129".
    if (i > 0 && (body.size() - i) % 3 == 0) out += ' ';
    out += body[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace

std::string formatPerMonthFallback(std::string_view currency, double amount) {
  // NaN and infinity are shown as a zero price, never as "nan" or "inf".
  if (!std::isfinite(amount)) amount = 0;
  if (currency == "RUB") return grouped(fixed(std::round(amount), 0)) + " \u20BD";
  const std::string number = fixed(amount, decimalsOf(currency));
  if (currency == "USD") return "$" + number;
  if (currency == "EUR") return "\u20AC" + number;
  if (currency == "GBP") return "\u00A3" + number;
  if (currency == "JPY") return "\u00A5" + number;
  return std::string(currency) + " " + number;
}

}  // namespace korvel::app
