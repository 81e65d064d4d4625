#pragma once

// AutofixJson: the tolerant readers every trouble-shooter record is read with. A value that
// is absent or of an unexpected type reads as the empty text or none, never as an error.
//
//   AutofixJson::_str(json::presentMember(o, "fix_id"))   // " 42 " -> "42", 7 -> "7", absent -> ""
//   AutofixJson::_int(json::presentMember(o, "failures")) // 2.9 -> 2, "3" -> 3, "x" -> none
//   AutofixJson::_time(json::presentMember(o, "at"))      // ISO 8601; no zone: local time
//   AutofixJson::_maps(json::presentMember(o, "steps"))   // [{..}, 5, {..}] -> the two objects

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct AutofixJson {
  // Null (or no value) gives ""; any other value its text form (a number in decimal, an array
  // or object compact) without white space at either end.
  static std::string _str(const json::Json* value);
  // _str of the value read as an ISO 8601 date and time; a text without a zone is a reading
  // of the local clock. None for an empty or unreadable text.
  static std::optional<time::MicroTime> _time(const json::Json* value);
  // A number's integer part (none outside the 64-bit range); any other value's text form
  // read as an integer; none when that fails and for null.
  static std::optional<std::int64_t> _int(const json::Json* value);
  // The elements of an array that are objects, in order (other elements skipped); an empty
  // list for anything but an array.
  static std::vector<json::Json> _maps(const json::Json* value);
};

}  // namespace korvel::app
