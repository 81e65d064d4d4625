/*
 * Reads single members for the referral models without reporting errors: what is missing or
 * unreadable becomes the fallback, none or 0. The number readers that take a key find the member
 * and leave the conversion to the readers that take a value.
 */
#include "app/services/checkout/referral/referral_fields.h"

#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/time/rfc3339.h"

namespace korvel::app {

std::string referralText(const json::Json& object, std::string_view key, std::string fallback) {
  const json::Json* value = json::presentMember(object, key);
  // An object or a list counts as unreadable and is not written out as JSON: a status of [] gives
  // the fallback.
  if (value == nullptr || value->is_object() || value->is_array()) return fallback;
  return json::valueText(*value);
}

std::optional<time::WallTime> referralTime(const json::Json& object, std::string_view key) {
  const std::optional<std::string> text = json::textMember(object, key);
  // Unlike in referralText, a number is not turned into text, so a date sent as a count of seconds
  // gives none.
  if (!text) return std::nullopt;
  return time::parseRfc3339(text::trim(*text));
}

namespace referral {

// A result of 0 may be a real zero or an unreadable value; callers cannot tell which. Truncation
// goes toward zero, so -7.9 gives -7.
std::int64_t _int(const json::Json& value) {
  if (value.is_null()) return 0;
  return json::lenientInteger(value, json::RealNumbers::truncated).value_or(0);
}

double _double(const json::Json& value) {
  if (value.is_null()) return 0;
  return json::lenientReal(value).value_or(0);
}

std::int64_t _int(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? 0 : _int(*value);
}

double _double(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? 0 : _double(*value);
}

}  // namespace referral

}  // namespace korvel::app
