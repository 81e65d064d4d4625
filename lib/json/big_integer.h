#pragma once

#include "lib/json/json.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel::json {

// Integers that fit neither int64 nor uint64 (for instance 18446744073709551616) have no
// exact form among Json's number types. The readers keep them as their literal text inside a
// binary value tagged with kBigIntegerSubtype; writeCompact writes that text back unchanged.
// Such a value is not is_number(): code that wants a 64-bit field fails cleanly on it, and
// code that wants the digits asks bigIntegerText. JSON text never produces binary values
// otherwise, so the tag cannot be confused with anything read from a document.
// nlohmann's own dump() does not know the tag: write documents with writeCompact.
inline constexpr std::uint64_t kBigIntegerSubtype = 0x4b42494e;  // "KBIN"

bool isBigInteger(const Json& value);

// The literal digits (with a leading "-" when negative) of a big integer, or nullopt when
// the value is not one. The view points into the value.
std::optional<std::string_view> bigIntegerText(const Json& value);

// A big integer from its literal text: a JSON integer literal (optional "-", no leading
// zeros) that lies outside both 64-bit ranges. Anything else gives nullopt; integers that
// fit belong in Json's own integer types.
std::optional<Json> makeBigInteger(std::string_view literal);

}  // namespace korvel::json
