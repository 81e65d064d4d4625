/*
 * Converts between whole kbit/s and Mbit/s text, and checks a typed value. The check parses with
 * speedLimitMbpsToKbps and tests its rounded result, so both agree on what a text means.
 * Formatting uses integers alone; parsing goes through a double.
 */
#include "app/models/speed_limit_units.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::string speedLimitKbpsToMbps(std::int64_t kbps) {
  if (kbps % 1000 == 0) return std::to_string(kbps / 1000);
  // Whole part and thousandths apart, so that no binary fraction creeps into the text.
  const bool negative = kbps < 0;
  // The lowest int64 has no positive counterpart, so 1 is added before negating and put back in
  // unsigned arithmetic.
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(kbps + 1)) + 1 : static_cast<std::uint64_t>(kbps);
  std::string fraction = std::to_string(magnitude % 1000);
  // Restores the zeros the remainder lost: 64 gives "64", then "064", and so "0.064" instead of
  // "0.64".
  fraction.insert(0, 3 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

std::optional<std::int64_t> speedLimitMbpsToKbps(std::string_view mbps) {
  std::string typed(text::trim(mbps));
  if (typed.empty()) return std::nullopt;
  std::replace(typed.begin(), typed.end(), ',', '.');
  const std::optional<double> value = text::realNumber(typed);
  if (!value) return std::nullopt;
  const double kbps = *value * 1000;
  // llround is undefined past the range of its result.
  if (!std::isfinite(kbps) || std::fabs(kbps) >= 9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(kbps));
}

std::optional<SpeedLimitInputError> speedLimitFieldError(std::string_view mbps) {
  if (text::isBlank(mbps)) return std::nullopt;
  const std::optional<std::int64_t> kbps = speedLimitMbpsToKbps(mbps);
  if (!kbps) return SpeedLimitInputError::invalid;
  // Rounding comes first: "0.0636" is 63.6 kbit/s, rounds to 64 and passes.
  if (*kbps < kMinSpeedLimitKbps || *kbps > kMaxSpeedLimitKbps) return SpeedLimitInputError::range;
  return std::nullopt;
}

std::string_view speedLimitInputErrorKey(SpeedLimitInputError error) {
  return error == SpeedLimitInputError::invalid ? "speed_limit_err_invalid" : "speed_limit_err_range";
}

}  // namespace korvel::app
