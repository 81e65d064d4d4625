/*
 * Filters event properties by shape: each value is judged alone, by its type and, for texts, by
 * its key and a pattern. Values that fail are left out without an error, so a caller must not
 * count on a property being present afterwards. serviceId is just as strict with a single id given
 * as text.
 */
#include "app/services/quality/diagnostics/quality_props.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <regex>

#include "lib/text/number_text.h"

namespace korvel::app {

namespace {

constexpr std::int64_t kMaxWhole = 1000000000000LL;  // 10^12
constexpr double kMaxReal = 1e12;

const std::regex& enumRegex() {
  static const std::regex pattern(QualityProps::enumPattern, std::regex::ECMAScript | std::regex::optimize);
  return pattern;
}

const std::regex& versionRegex() {
  static const std::regex pattern(QualityProps::versionPattern, std::regex::ECMAScript | std::regex::optimize);
  return pattern;
}

// Hexadecimal groups and colons: an IPv6 address (or the start of one), never an identifier.
bool looksLikeAddress(const std::string& text) {
  // Needed because enumPattern allows colons after a leading letter: "fe80::1" passes that pattern
  // and is stopped only here.
  static const std::regex pattern("^[0-9A-Fa-f]{0,4}:[0-9A-Fa-f:]*$", std::regex::ECMAScript | std::regex::optimize);
  return std::regex_match(text, pattern);
}

std::optional<json::Json> cleanValue(const std::string& key, const json::Json& value) {
  if (value.is_boolean()) return value;
  // Taken before the signed case, so that a value above the signed range is compared as unsigned.
  if (value.is_number_unsigned()) {
    const std::uint64_t n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(kMaxWhole)) return value;
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if (n >= 0 && n <= kMaxWhole) return value;
    return std::nullopt;
  }
  if (value.is_number_float()) {
    const double x = value.get<double>();
    // NaN compares false with both bounds, so isfinite has to catch it.
    if (!std::isfinite(x) || x < 0 || x > kMaxReal) return std::nullopt;
    // Written with two decimals and read back.
    char written[64];
    // 3.14159 becomes "3.14" and then 3.14. The largest value let through takes 16 characters,
    // well within the buffer.
    std::snprintf(written, sizeof written, "%.2f", x);
    return std::strtod(written, nullptr);
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // Versions start with a digit and would fail enumPattern; "14.4.1" passes here, "14.4.1-beta"
    // is dropped.
    if (key == "os_version") {
      if (std::regex_match(text, versionRegex())) return value;
      return std::nullopt;
    }
    if (std::regex_match(text, enumRegex()) && !looksLikeAddress(text)) return value;
  }
  return std::nullopt;
}

}  // namespace

json::Json QualityProps::clean(const json::Json& properties) {
  json::Json out = json::Json::object();
  if (!properties.is_object()) return out;
  for (const auto& [key, value] : properties.items()) {
    if (std::optional<json::Json> kept = cleanValue(key, value)) out[key] = std::move(*kept);
  }
  return out;
}

std::optional<long long> QualityProps::serviceId(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::optional<std::uint64_t> n = text::wholeNumber(*text);
  // The upper bound keeps the cast below within the signed range.
  if (!n || *n < 1 || *n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<long long>(*n);
}

}  // namespace korvel::app
