// Price texts with long fractions, as some checkouts write them, shortened to two digits.
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

#include "app/services/notifications/reminders/reminder_plan.h"

namespace korvel::app {

namespace {

// The whole digits and fraction rounded to two fraction digits, written with `separator`;
// none when the number does not read as a finite double.
std::optional<std::string> rounded(const std::string& whole, const std::string& fraction, char separator) {
  const std::string number = whole + "." + fraction;
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !std::isfinite(value)) return std::nullopt;
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%.2f", value);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
  std::string out(buffer, static_cast<std::size_t>(length));
  if (const std::size_t point = out.find('.'); point != std::string::npos) out[point] = separator;
  return out;
}

}  // namespace

std::string tidyPrice(std::string_view text) {
  static const std::regex pattern(R"((\d+)([.,])(\d{4,}))");
  const std::string input(text);
  std::string out;
  auto last = input.cbegin();
  for (std::sregex_iterator it(input.begin(), input.end(), pattern), end; it != end; ++it) {
    const std::smatch& m = *it;
    out.append(last, m[0].first);
    const std::optional<std::string> replaced = rounded(m[1].str(), m[3].str(), m[2].str()[0]);
    out += replaced ? *replaced : m[0].str();
    last = m[0].second;
  }
  out.append(last, input.cend());
  return out;
}

}  // namespace korvel::app
