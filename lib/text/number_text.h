#pragma once

// Whole numbers written as text, as headers and small settings carry them ("Age: 120").

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel::text {

// The value of a text of ASCII digits (at least one, nothing else: no sign, no blanks);
// a value past the type's range gives its maximum. Nullopt for any other text.
std::optional<std::uint64_t> wholeNumber(std::string_view text);

inline bool isWholeNumber(std::string_view text) { return wholeNumber(text).has_value(); }

// A signed 64-bit integer as people and settings files write one: white space around it
// (Unicode white space) ignored, one leading "+" or "-", decimal digits, or "0x"/"0X" and hexadecimal
// digits. Nullopt for anything else and for a value outside the int64 range.
std::optional<std::int64_t> integerText(std::string_view text);

// A decimal real number as people type one: an optional "+" or "-", digits with at most one
// "." ("1.5", ".5", "5."), an optional exponent ("1e3"); nothing else, no blanks. Nullopt
// for any other text and for a value that is not finite.
std::optional<double> realNumber(std::string_view text);

}  // namespace korvel::text
