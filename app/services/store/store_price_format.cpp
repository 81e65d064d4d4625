/*
 * Learns how a store writes a price from one sample text and writes other amounts the same way.
 * parse() splits the sample into prefix, number and suffix and decides which separator marks
 * decimals; format() rounds an amount to that many decimals and rebuilds the text.
 * formatLikeStorePrice joins the two and falls back to formatPerMonthFallback when the sample
 * gives no template.
 */
#include "app/services/store/store_price_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/services/store/per_month_price.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

// The separators a store puts inside a number: ASCII ones and the no-break, narrow no-break
// and thin spaces and the right single quotation mark, as UTF-8.
constexpr std::array<std::string_view, 12> kSeparators{".", ",", " ", "\t", "'", "\u00A0", "\u202F", "\u2009", "\u2007",
                                                       "\u2019", "\n", "\r"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The separator starting at `at`, or an empty view.
std::string_view separatorAt(std::string_view text, std::size_t at) {
  for (const std::string_view separator : kSeparators) {
    // substr shortens at the end of the text, so a separator cut off there simply does not match.
    if (text.substr(at, separator.size()) == separator) return separator;
  }
  return {};
}

// One character of the matched number: a digit or a separator.
struct NumberPart {
  // Views the parsed text for a digit and kSeparators for a separator; the template copies what it
  // keeps.
  std::string_view text;
  bool digit = false;
};

}  // namespace

// Looks the code up without regard to ASCII case; a code in neither list, even an unknown or empty
// one, gives 2.
int isoCurrencyDigits(std::string_view currencyCode) {
  static constexpr std::array<std::string_view, 17> kWhole{"BIF", "CLP", "DJF", "GNF", "ISK", "JPY", "KMF", "KRW", "PYG",
                                                           "RWF", "UGX", "UYI", "VND", "VUV", "XAF", "XOF", "XPF"};
  static constexpr std::array<std::string_view, 7> kThree{"BHD", "IQD", "JOD", "KWD", "LYD", "OMR", "TND"};
  const std::string code = text::asciiUpper(currencyCode);
  for (const std::string_view c : kWhole) {
    if (c == code) return 0;
  }
  for (const std::string_view c : kThree) {
    if (c == code) return 3;
  }
  return 2;
}

std::optional<StorePriceTemplate> StorePriceTemplate::parse(std::string_view priceText, std::string_view currencyCode) {
  std::size_t start = 0;
  while (start < priceText.size() && !isDigit(priceText[start])) ++start;
  if (start == priceText.size()) return std::nullopt;

  // The longest run from the first digit that ends with a digit.
  std::vector<NumberPart> parts;
  std::size_t at = start;
  std::size_t end = start;
  std::size_t kept = 0;
  while (at < priceText.size()) {
    if (isDigit(priceText[at])) {
      parts.push_back({priceText.substr(at, 1), true});
      ++at;
      end = at;
      // Remembers the length up to the latest digit, so separators after it are dropped again. In
      // "1.234,56 €" the space is first collected, then cut off and left to the suffix.
      kept = parts.size();
      continue;
    }
    const std::string_view separator = separatorAt(priceText, at);
    if (separator.empty()) break;
    parts.push_back({separator, false});
    at += separator.size();
  }
  parts.resize(kept);

  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].digit) separators.push_back(i);
  }
  StorePriceTemplate result{.prefix = std::string(priceText.substr(0, start)), .suffix = std::string(priceText.substr(end))};
  if (separators.empty()) return result;

  const std::size_t last = separators.back();
  // Counts the last separator and the digits after it, so 3 means two decimals. "1.234,56" has 8
  // parts with the comma at index 5: 8 - 5 = 3.
  const std::size_t tail = parts.size() - last;
  const std::string_view lastText = parts[last].text;
  // Three digits after the mark are ambiguous and are read as decimals only for a three-decimal
  // currency: "1,234" is 1.234 in KWD but a grouped 1234 in USD.
  const bool decimal = (lastText == "." || lastText == ",") &&
                       (tail == 2 || tail == 3 || (tail == 4 && isoCurrencyDigits(currencyCode) == 3));
  if (decimal) {
    result.decimals = static_cast<int>(tail - 1);
    result.decimalSeparator = std::string(lastText);
    for (const std::size_t position : separators) {
      if (position != last) {
        result.groupSeparator = std::string(parts[position].text);
        break;
      }
    }
    // One sign cannot do both jobs: "1.234.56" is rejected, and the caller uses the fallback.
    if (result.groupSeparator == result.decimalSeparator) return std::nullopt;
  } else {
    result.groupSeparator = std::string(parts[separators.front()].text);
  }
  return result;
}

std::string StorePriceTemplate::format(double amount) const {
  const bool negative = amount < 0;
  const double scale = std::pow(10.0, decimals);
  // Rounds halves away from zero on the absolute value; the sign is added later. With two decimals
  // 1234.5 becomes 123450 units.
  const double rounded = std::floor(std::fabs(amount) * scale + 0.5);
  // The cap keeps the conversion within 64 bits, as casting a larger double would be undefined.
  const auto units = static_cast<std::uint64_t>(std::fmin(rounded, 1e18));
  const auto unitScale = static_cast<std::uint64_t>(scale);
  const std::string whole = std::to_string(units / unitScale);
  std::string fraction = std::to_string(units % unitScale);
  // Restores leading zeros lost by the remainder: 3.05 gives 305 units, a remainder of 5 and the
  // fraction "05".
  if (decimals > 0) fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');

  // Tests the rounded units, so -0.001 with two decimals prints without a minus. The sign goes
  // between prefix and digits.
  std::string number = negative && units > 0 ? "-" : "";
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // Groups are counted from the right: "1234567" gets separators before indexes 1 and 4. i > 0
    // prevents one in front of "123".
    if (groupSeparator && i > 0 && (whole.size() - i) % 3 == 0) number += *groupSeparator;
    number += whole[i];
  }
  if (decimals > 0) number += decimalSeparator + fraction;
  return prefix + number + suffix;
}

std::string formatLikeStorePrice(std::string_view currencyCode, const std::optional<std::string>& storePriceText, double amount) {
  // Infinity and NaN skip the template and go to the fallback.
  if (storePriceText && std::isfinite(amount)) {
    if (std::optional<StorePriceTemplate> parsed = StorePriceTemplate::parse(*storePriceText, currencyCode)) {
      return parsed->format(amount);
    }
  }
  return formatPerMonthFallback(currencyCode, amount);
}

}  // namespace korvel::app
