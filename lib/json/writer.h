#pragma once

#include "lib/json/error.h"
#include "lib/json/json.h"

#include <string>
#include <string_view>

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

// writeCompact's text laid out for people: every member and element of a non-empty object
// or array on a line of its own, indented by `indent` spaces per level, ": " between key and
// value; empty containers stay "{}" and "[]". No newline at the end.
//   writeIndented({{"a", {1}}}, 2) == "{\n  \"a\": [\n    1\n  ]\n}"
Result<std::string> writeIndented(const Json& value, int indent, Utf8Policy utf8);

// A JSON string literal of `bytes` exactly as given, for texts whose form a peer fixes byte
// for byte: a quote or backslash gets a backslash before it, a byte below 0x20 becomes
// \u00 and two lower-case hex digits (no short escapes such as \n), and every other byte,
// 0x7F and every byte of 0x80 and above included, is copied unchanged. The bytes are not
// checked as UTF-8: ill-formed input gives a literal a strict reader refuses.
std::string JsonQuote(std::string_view bytes);

}  // namespace korvel::json
