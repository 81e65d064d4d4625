#pragma once

namespace korvel::text {

// True for a code point of Unicode's control (Cc) or format (Cf) category: characters that
// show nothing themselves but can hide or reorder text (bidirectional marks, zero-width
// joiners), which texts shown to the user must not carry.
bool isControlOrFormat(char32_t codePoint);

}  // namespace korvel::text
