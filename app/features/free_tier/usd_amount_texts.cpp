/*
 * Turns a USD amount and an exchange rate into price text: a rounded number, a no-break space,
 * then a currency symbol. localCurrencyFromUsd normalises the code first, hands RUB to rubFromUsd,
 * and otherwise chooses between an amount with cents and a grouped whole number. Nothing is kept
 * between calls; the two tables are constant.
 */
#include "app/features/free_tier/usd_amount_texts.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr const char* kNarrowNoBreakSpace = "\u202F";
constexpr const char* kNoBreakSpace = "\u00A0";

constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kSymbols{{
    {"RUB", "₽"}, {"BRL", "R$"}, {"TRY", "₺"}, {"JPY", "¥"}, {"KZT", "₸"}, {"CNY", "¥"}, {"UAH", "₴"}, {"KRW", "₩"},
    {"EUR", "€"}, {"VND", "₫"}, {"GBP", "£"}, {"THB", "฿"}, {"PLN", "zł"}, {"PHP", "₱"}, {"CZK", "Kč"}, {"NGN", "₦"},
    {"ILS", "₪"}, {"CRC", "₡"}, {"GEL", "₾"}, {"PYG", "₲"}, {"AZN", "₼"}, {"INR", "₹"},
}};

constexpr std::array<std::string_view, 24> kWholeNumberCurrencies{
    "RUB", "TRY", "KZT", "UAH", "JPY", "KRW", "VND", "CLP", "PYG", "IDR", "UZS", "HUF",
    "IQD", "PKR", "INR", "NGN", "COP", "ARS", "CRC", "MMK", "MNT", "TZS", "XAF", "XOF"};

bool positiveFinite(double value) { return std::isfinite(value) && value > 0; }

// The whole number with its digits grouped by three.
std::string grouped(double whole) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.0f", whole);
  const std::string plain = digits;
  std::string out;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // The separator goes where a multiple of three digits remains: in "12345" only i = 2 qualifies
    // (5 - 2 = 3), giving 12 and 345. Without i > 0, "123" would start with a separator.
    if (i > 0 && (plain.size() - i) % 3 == 0) out += kNarrowNoBreakSpace;
    out += plain[i];
  }
  return out;
}

std::string symbolOf(const std::string& code) {
  for (const auto& [each, symbol] : kSymbols) {
    if (each == code) return std::string(symbol);
  }
  // A code that has no symbol stands in for it, so the text still names its currency.
  return code;
}

bool wholeNumberCurrency(const std::string& code) {
  for (std::string_view each : kWholeNumberCurrencies) {
    if (each == code) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> rubFromUsd(double usd, double rate) {
  if (!positiveFinite(usd) || !positiveFinite(rate)) return std::nullopt;
  return grouped(std::round(usd * rate)) + kNoBreakSpace + "₽";
}

std::optional<std::string> localCurrencyFromUsd(std::string_view currency, double usd, double rate) {
  // The comparisons and table lookups below are exact, so " eur " has to become "EUR" first.
  const std::string code = text::asciiUpper(text::trim(currency));
  if (code.empty() || code == "USD") return std::nullopt;
  if (code == "RUB") return rubFromUsd(usd, rate);
  if (!positiveFinite(usd) || !positiveFinite(rate)) return std::nullopt;
  const double total = usd * rate;
  const std::string symbol = symbolOf(code);
  // Cents need all three conditions: 0.5 at a rate of 10.5 is 5.25, yet it prints as 5 because the
  // rate is not below 5.
  if (total < 10 && rate < 5 && !wholeNumberCurrency(code)) {
    const double cents = std::round(total * 100);
    char amount[64];
    // Rounding to whole cents first decides the form: 4.14 gives 414 and prints "4.14", while
    // 9.999 gives 1000 and prints "10", not "10.00".
    if (std::fmod(cents, 100) == 0) {
      std::snprintf(amount, sizeof amount, "%.0f", cents / 100);
    } else {
      std::snprintf(amount, sizeof amount, "%.2f", cents / 100);
    }
    return std::string(amount) + kNoBreakSpace + symbol;
  }
  return grouped(std::round(total)) + kNoBreakSpace + symbol;
}

}  // namespace korvel::app
