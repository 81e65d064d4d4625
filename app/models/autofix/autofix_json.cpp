#include "app/models/autofix/autofix_json.h"

#include <chrono>
#include <cmath>

#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"

namespace korvel::app {

std::string AutofixJson::_str(const json::Json* value) {
  if (value == nullptr || value->is_null()) return "";
  return std::string(text::trimUnicodeSpace(json::valueText(*value)));
}

std::optional<time::MicroTime> AutofixJson::_time(const json::Json* value) {
  const std::string text = _str(value);
  if (text.empty()) return std::nullopt;
  return time::parseIso8601Local(text);
}

std::optional<std::int64_t> AutofixJson::_int(const json::Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_number_integer()) {
    if (value->is_number_unsigned()) {
      const std::uint64_t v = value->get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(v);
    }
    return value->get<std::int64_t>();
  }
  if (value->is_number_float()) {
    const double whole = std::trunc(value->get<double>());
    // 2^63 is the first double past the range.
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(whole);
  }
  return text::integerText(json::valueText(*value));
}

std::vector<json::Json> AutofixJson::_maps(const json::Json* value) {
  std::vector<json::Json> maps;
  if (value == nullptr || !value->is_array()) return maps;
  for (const json::Json& element : *value) {
    if (element.is_object()) maps.push_back(element);
  }
  return maps;
}

}  // namespace korvel::app
