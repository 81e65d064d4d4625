#pragma once

// The lenient field readers of the gift records and the gift catalogue. The backend's gift
// replies are read value by value, and a value of the wrong kind becomes the field's default
// rather than a failure:
//
//   giftText(v)     none: ""; anything else its text form (7 gives "7")
//   giftInt(v)      an integer as it is; else its text form read as a decimal integer; 0
//                   when absent or unreadable (the real 12.0 and the text "12.5" give 0)
//   giftReal(v)     a number as a real; else its text form read as a real; 0 otherwise
//   giftDate(v)     its text form read as an ISO 8601 date and time; none when absent or
//                   unreadable (a text without a zone is local time)
//   giftFlag(v)     true only for the JSON literal true
//
// Each takes the member of an object by key as well; an absent key reads as none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app::gift_fields {

std::string text(const json::Json& value);
std::int64_t integer(const json::Json& value);
double real(const json::Json& value);
std::optional<time::WallTime> date(const json::Json& value);
bool flag(const json::Json& value);

// The member under key, or null when the value is no object or has no such key.
const json::Json& member(const json::Json& object, std::string_view key);

inline std::string text(const json::Json& object, std::string_view key) { return text(member(object, key)); }
inline std::int64_t integer(const json::Json& object, std::string_view key) { return integer(member(object, key)); }
inline double real(const json::Json& object, std::string_view key) { return real(member(object, key)); }
inline std::optional<time::WallTime> date(const json::Json& object, std::string_view key) {
  return date(member(object, key));
}
inline bool flag(const json::Json& object, std::string_view key) { return flag(member(object, key)); }

// A decimal integer text: an optional "-" or "+" and ASCII digits, nothing else; none for
// any other text and outside the 64-bit range.
std::optional<std::int64_t> decimalInteger(std::string_view text);

}  // namespace korvel::app::gift_fields
