/*
 * Reads the wait out of a refusal and formats the time left. parseRetryAfterSeconds picks the
 * source, positiveSeconds unwraps and bounds the value, and numberOf turns a number or its text
 * into a double. Unusable input gives none at each stage, which is what lets the header stand in
 * for a bad body value.
 */
#include "app/services/server_ops/change_ip_cooldown.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "lib/json/reader.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Seconds this far out are no wait the backend means; they would not fit a countdown.
constexpr double kLongestWait = static_cast<double>(std::numeric_limits<std::int32_t>::max());

std::optional<double> numberOf(const json::Json& value) {
  if (value.is_number()) return value.get<double>();
  const std::string text = value.is_string() ? value.get<std::string>() : json::valueText(value);
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty()) return std::nullopt;
  // The text goes through the bounded JSON reader: a number parses, anything else does not.
  json::Result<json::Json> parsed = json::parse(trimmed);
  if (!parsed.ok() || !parsed.value().is_number()) return std::nullopt;
  return parsed.value().get<double>();
}

}  // namespace

std::optional<std::int64_t> positiveSeconds(const json::Json& value) {
  const json::Json* v = &value;
  if (v->is_array()) {
    if (v->empty()) return std::nullopt;
    v = &v->front();
  }
  if (v->is_null() || v->is_boolean()) return std::nullopt;
  const std::optional<double> number = numberOf(*v);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // Floored before the check, so 0.9 becomes 0 and gives none.
  const double floored = std::floor(*number);
  if (floored <= 0) return std::nullopt;
  // Capped before the cast, because converting a double beyond the range of int64 is undefined;
  // 1e300 gives 2147483647.
  return static_cast<std::int64_t>(std::min(floored, kLongestWait));
}

std::optional<std::int64_t> parseRetryAfterSeconds(const json::Json& body, const std::optional<std::string>& header) {
  if (body.is_object()) {
    auto it = body.find("retry_after_seconds");
    if (it != body.end()) {
      // An unusable value falls through: "soon" in the body with a header of "30" gives 30.
      if (std::optional<std::int64_t> seconds = positiveSeconds(*it)) return seconds;
    }
  }
  if (!header) return std::nullopt;
  return positiveSeconds(json::Json(*header));
}

std::string formatChangeIpCountdown(std::int64_t seconds) {
  const std::int64_t total = seconds < 1 ? 0 : seconds;
  const std::int64_t hours = total / 3600;
  const int minutes = static_cast<int>((total % 3600) / 60);
  const int rest = static_cast<int>(total % 60);
  // Room enough for the largest int64: 16 digits of hours, six characters for minutes and seconds,
  // and the terminator.
  char text[48];
  if (hours == 0) {
    std::snprintf(text, sizeof text, "%02d:%02d", minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(hours), minutes, rest);
  }
  return text;
}

}  // namespace korvel::app
