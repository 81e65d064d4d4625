#pragma once

// ASCII case: only A-Z and a-z change or compare alike, whatever locale the process runs
// in (the C library's tolower follows the locale, which a Qt program takes from its
// environment). Every other byte, UTF-8 sequences included, stays as it is. Text shown to
// people is cased by ICU, with its language's rules.
//
//   asciiLower("HTTPS://Ex\xC3\x89") == "https://ex\xC3\x89"
//   equalsIgnoringAsciiCase("Content-Length", "content-length")

#include <string>
#include <string_view>

namespace korvel::text {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

}  // namespace korvel::text
