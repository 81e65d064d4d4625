#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace korvel::text {

// The byte offset of the first byte that does not begin a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF are ill-formed), or nullopt
// when the whole text is valid.
std::optional<std::size_t> findInvalidUtf8(std::string_view text);

inline bool isValidUtf8(std::string_view text) { return !findInvalidUtf8(text).has_value(); }

}  // namespace korvel::text
