/*
 * Works out how many months a catalogue price covers from its two free-form texts. A bare number
 * beside a year or month period is tried first; when that does not settle it, both texts are
 * joined and searched with patterns. Year counts from either route go through the same saturating
 * conversion.
 */
#include "app/services/checkout/pricing_duration.h"

#include <charconv>
#include <limits>
#include <regex>
#include <string>
#include <string_view>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// A positive whole number written with digits only; 0 otherwise.
int positiveWhole(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12 months" stops before its end and gives 0 here, which leaves it to the pattern search.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
  return value > 0 ? value : 0;
}

int firstMatch(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  // No match is -1 and not 0, because a matched "0 months" is an answer that ends the search.
  // Digits too large for an int also give -1.
  if (!std::regex_search(text, match, pattern)) return -1;
  const std::string digits = match[1].str();
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() ? value : -1;
}

// Years as months, saturating instead of overflowing on an absurd term.
int yearsAsMonths(int years) {
  // The limit is 178956970, whose product with 12 still fits; from 178956971 on the result is the
  // largest int.
  constexpr int kMost = std::numeric_limits<int>::max() / 12;
  return years > kMost ? std::numeric_limits<int>::max() : years * 12;
}

}  // namespace

int pricingDurationMonths(const Pricing& pricing) {
  const std::string term = text::asciiLower(text::trim(pricing.term));
  const std::string period = text::asciiLower(text::trim(pricing.period));
  if (const int count = positiveWhole(term); count > 0) {
    if (period.starts_with("year")) return yearsAsMonths(count);
    if (period.starts_with("month")) return count;
  }
  static const std::regex months(R"((\d+)\s*months?)");
  static const std::regex years(R"((\d+)\s*years?)");
  // Joining lets a number in one text meet its unit in the other: "approx 3" and "months" give 3.
  const std::string both = term + " " + period;
  if (const int count = firstMatch(both, months); count >= 0) return count;
  if (const int count = firstMatch(both, years); count >= 0) return yearsAsMonths(count);
  return 0;
}

}  // namespace korvel::app
