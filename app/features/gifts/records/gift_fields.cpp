/*
 * Reads single JSON values leniently: member() finds the value or a shared null, and the typed
 * readers turn that into a field or its default. Numbers and dates that do not come in their own
 * JSON kind go through their text form, so 7 and "7" read alike. Readers that need strictness have
 * to test the raw value themselves.
 */
#include "app/features/gifts/records/gift_fields.h"

#include <charconv>

#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/time/local_time.h"
#include "lib/time/micro_time.h"

namespace korvel::app::gift_fields {

namespace {

// One static null outlives the calls, so member() can return a reference even when nothing was
// found.
const json::Json& nullValue() {
  static const json::Json kNull;
  return kNull;
}

}  // namespace

// The result refers into the object given, which must therefore outlive it.
const json::Json& member(const json::Json& object, std::string_view key) {
  if (!object.is_object()) return nullValue();
  auto found = object.find(key);
  return found == object.end() ? nullValue() : *found;
}

std::optional<std::int64_t> decimalInteger(std::string_view digits) {
  // from_chars takes a "-" but no "+"; a "+" is dropped here, a second sign is refused.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first foreign character, so "12.5" yields 12 with the end at the
  // point; the end test refuses it.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string text(const json::Json& value) {
  if (value.is_null()) return {};
  return json::valueText(value);
}

std::int64_t integer(const json::Json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      // An unsigned value above INT64_MAX would turn negative in the cast, so it reads as 0.
      return u > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
  }
  if (value.is_null()) return 0;
  return decimalInteger(json::valueText(value)).value_or(0);
}

double real(const json::Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_null()) return 0;
  return text::realNumber(json::valueText(value)).value_or(0);
}

std::optional<time::WallTime> date(const json::Json& value) {
  if (value.is_null()) return std::nullopt;
  std::optional<time::MicroTime> read = time::parseIso8601Local(json::valueText(value));
  if (!read) return std::nullopt;
  return time::toWallTime(*read);
}

// The kind is tested first, so 1 and "true" give false.
bool flag(const json::Json& value) { return value.is_boolean() && value.get<bool>(); }

}  // namespace korvel::app::gift_fields
