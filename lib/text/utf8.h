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

// The longest start of text of at most maxBytes bytes that does not end inside a UTF-8
// sequence (the whole text when it is short enough), for cutting outside text down to a
// size a message or a log line may carry.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace korvel::text
