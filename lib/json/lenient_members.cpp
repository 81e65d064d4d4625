/*
 * Turns loosely typed reply values into texts, reals, integers and flags, answering none (or an
 * empty text) where a value does not fit. The overloads that take a key find the member through
 * presentMember, so a non-object, an absent member and a null all end alike; the lenient ones then
 * hand the value to the overload that holds the conversion.
 */
#include "lib/json/lenient_members.h"

#include <cmath>

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::json {

namespace {

// Below this magnitude a double holds every whole number exactly.
constexpr double kExactWholeLimit = 9e15;

// The range test must precede the cast, since converting a double that int64 cannot hold is
// undefined. The cast drops the fraction toward zero: -3.7 gives -3 when truncated, and none when
// only whole reals are taken.
std::optional<std::int64_t> integerOfReal(double real, RealNumbers reals) {
  if (reals == RealNumbers::refused || !std::isfinite(real) || std::fabs(real) >= kExactWholeLimit) return std::nullopt;
  if (reals == RealNumbers::whole && std::trunc(real) != real) return std::nullopt;
  return static_cast<std::int64_t>(real);
}

}  // namespace

std::optional<std::string> memberTextForm(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  return valueText(*value);
}

std::string trimmedScalarText(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  if (value == nullptr || !(value->is_string() || value->is_number())) return {};
  // The copy is made while the result of valueText is still alive; a trimmed view of it must not
  // be returned instead.
  return std::string(text::trim(valueText(*value)));
}

std::optional<double> lenientReal(const Json& value) {
  if (value.is_number()) {
    const double real = value.get<double>();
    return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
  }
  if (value.is_string()) return text::realNumber(text::trim(value.get_ref<const std::string&>()));
  return std::nullopt;
}

std::optional<double> lenientReal(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  return value == nullptr ? std::nullopt : lenientReal(*value);
}

std::optional<std::int64_t> lenientInteger(const Json& value, RealNumbers reals) {
  if (std::optional<std::int64_t> whole = integerValue(value)) return whole;
  if (value.is_number_float()) return integerOfReal(value.get<double>(), reals);
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  // Goes before the real path, which refuses magnitudes from 9e15 up: a text such as
  // "9007199254740993" can only be read here.
  if (std::optional<std::int64_t> parsed = text::integerText(text)) return parsed;
  const std::optional<double> real = text::realNumber(text::trim(text));
  return real ? integerOfReal(*real, reals) : std::nullopt;
}

std::optional<std::int64_t> lenientInteger(const Json& object, std::string_view key, RealNumbers reals) {
  const Json* value = presentMember(object, key);
  return value == nullptr ? std::nullopt : lenientInteger(*value, reals);
}

std::optional<bool> lenientFlag(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Only integers count as numeric flags, so 0.0 falls through to none. The number 2 is true, yet
  // the text "2" is none.
  if (std::optional<std::int64_t> whole = integerValue(value)) return *whole != 0;
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = text::trim(value.get_ref<const std::string&>());
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

std::optional<bool> lenientFlag(const Json& object, std::string_view key) {
  const Json* value = presentMember(object, key);
  return value == nullptr ? std::nullopt : lenientFlag(*value);
}

}  // namespace korvel::json
