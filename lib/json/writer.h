#pragma once

#include "lib/json/error.h"
#include "lib/json/json.h"

#include <string>

namespace korvel::json {

// What the writer does with a string (value or key) that is not valid UTF-8.
enum class Utf8Policy {
  ReplaceInvalid,  // write U+FFFD for each ill-formed sequence
  RefuseInvalid,   // fail with ErrorKind::InvalidUtf8
};

// The compact text of a value: no white space, object members in their order, strings with
// only the escapes JSON needs (quote, backslash, control characters; other characters as
// UTF-8), integers as decimal, doubles in their shortest form that reads back as the same
// double and always as a float ("5.0", "1e+300"), big integers as their stored text. NaN,
// infinity and binary data other than big integers have no JSON form and fail with
// ErrorKind::Unrepresentable.
Result<std::string> writeCompact(const Json& value, Utf8Policy utf8);

}  // namespace korvel::json
