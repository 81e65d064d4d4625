#pragma once

#include "lib/json/error.h"
#include "lib/json/json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace korvel::json {

// Both readers share the number handling: a number written without fraction or exponent
// ("5", "-7") reads as an integer (int64 when negative, uint64 otherwise, exact to
// INT64_MIN and UINT64_MAX); one with a fraction or exponent ("5.0", "5e0") reads as a
// double; an integer wider than 64 bits reads as a big integer holding its exact text
// (lib/json/big_integer.h). Both refuse invalid UTF-8, a byte order mark, anything but white
// space after the top-level value, and nesting deeper than the depth limit (the top-level
// value has depth 0, each member or element one more than its container).

// Deep enough for any document of ours, shallow enough that recursive consumers of a
// document (the writer among them) cannot run out of stack.
inline constexpr std::size_t kMaxNestingDepth = 512;

// The ordinary reader: a later duplicate key replaces the earlier value (which keeps its
// place in the member order).
Result<Json> parse(std::string_view text);

// Sees each number's literal text exactly as written in the document and answers whether
// the number may appear there.
using NumberPolicy = std::function<bool(std::string_view literal)>;

struct StrictOptions {
  std::size_t maxDepth = kMaxNestingDepth;
  NumberPolicy numberPolicy;  // empty: every number passes
};

// The strict reader for untrusted documents. On top of the ordinary reader's checks it
// refuses a key given twice in one object (keys compared after unescaping, byte for byte, so
// "a" and "\u0061" are the same key), a number the policy refuses and nesting deeper than
// options.maxDepth. Refusals carry refusal kinds (isRefusal()); the input ending, or a wrong
// bracket coming, where a container could close is UnclosedContainer, a refusal as well,
// while the same problems where a value or key is due are the tokenizer's Syntax or
// EndOfInput.
Result<Json> parseStrict(std::string_view text, const StrictOptions& options = {});

// The bounded reader for a text from outside: its length is checked before any reading, then
// the strict reader with its default options. None when the text is longer than maxBytes
// bytes or the strict reader refuses it.
std::optional<Json> readBounded(std::string_view text, std::size_t maxBytes);

// A number policy: an unsigned decimal integer that fits in 32 bits (0 to 4294967295), no
// sign, fraction or exponent. Leading zeros cannot occur: JSON has none.
bool unsignedDecimal32(std::string_view literal);

}  // namespace korvel::json
