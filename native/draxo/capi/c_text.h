#pragma once

// Texts across the C boundary: arguments copied with a length bound, results as fresh
// copies on the C heap.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::core::capi {

// The text at `s` up to its NUL, or its first bound + 1 bytes when it is longer; null is
// the empty text. Never reads beyond bound + 1 bytes.
std::string inputText(const char* s, std::size_t bound);

// A NUL-terminated copy from malloc, released by DraxoFreeString; never null.
char* outputText(std::string_view text);

}  // namespace korvel::core::capi
