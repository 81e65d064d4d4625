#pragma once

// UTF-16 from and to UTF-8, and UTF-16 lengths of UTF-8 text (the unit in which text
// fields, Windows buffers and many backend limits count).
//
// The strict conversions refuse ill-formed input (invalid UTF-8, an unpaired surrogate):
// a damaged name or path never turns into a different, valid one. The lossy ones follow
// utf8.h's rule: each ill-formed subpart, and each unpaired surrogate, becomes U+FFFD.
//
//   utf16Length("a\U0001F600") == 3
//   utf16PrefixWithin("a\U0001F600", 2) == "a"   // the pair is not split
//   utf16FromUtf8("\xFF") == std::nullopt;   utf16FromUtf8Lossy("\xFF") == u"\uFFFD"
//   utf8FromUtf16(u"\xD800") == std::nullopt

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::text {

inline bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-16 code units of the text: one per code point, two above U+FFFF, one for each
// ill-formed subpart (its U+FFFD).
std::size_t utf16Length(std::string_view utf8);

// The longest prefix of the text that counts at most `maxUnits` UTF-16 units; a code point
// whose surrogate pair would be split is left out with everything after it.
std::string_view utf16PrefixWithin(std::string_view utf8, std::size_t maxUnits);

// Appends the UTF-16 form of a code point (a surrogate or a value above U+10FFFF appends
// U+FFFD).
void appendUtf16(std::u16string& out, char32_t codePoint);

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8);
std::u16string utf16FromUtf8Lossy(std::string_view utf8);

std::optional<std::string> utf8FromUtf16(std::u16string_view utf16);
std::string utf8FromUtf16Lossy(std::u16string_view utf16);

}  // namespace korvel::text
