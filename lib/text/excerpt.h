#pragma once

// A short piece of an outside text for an error or log line, so that a message about a
// 16 MiB input stays a line long:
//
//   excerpt("short") == "short"
//   excerpt(std::string(1000, 'a'), 8) == "aaaaaaaa… (1000 bytes)"
//
// The cut falls between UTF-8 sequences, never inside one.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::text {

// How much of an outside text an error message quotes.
inline constexpr std::size_t kExcerptBytes = 48;

// The text itself when it has at most `maxBytes` bytes; otherwise its longest prefix of at
// most `maxBytes` bytes that ends between UTF-8 sequences, an ellipsis and the text's whole
// length in bytes.
std::string excerpt(std::string_view text, std::size_t maxBytes = kExcerptBytes);

}  // namespace korvel::text
