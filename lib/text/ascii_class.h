#pragma once

// Classes of ASCII characters, whatever locale the process runs in (the C library's
// isalpha and isdigit follow the locale). No byte of a multi-byte UTF-8 sequence is in any
// of them.
//
//   isAsciiLetter('Q');  isAsciiDigit('7');  isAsciiAlphanumeric('z');  !isAsciiLetter('\xC3')

namespace korvel::text {

constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiAlphanumeric(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }

}  // namespace korvel::text
