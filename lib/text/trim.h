#pragma once

// White space at the ends of a text. Each set has its own name, so a call site says which
// one it means:
// - ASCII white space (isAsciiSpace, trim): space, tab, line feed, vertical tab, form feed
//   and carriage return, the set of the C locale's isspace, whatever locale the process
//   runs in. No byte of a multi-byte UTF-8 sequence is ASCII white space.
// - Spaces and tabs (isSpaceOrTab, trimSpacesAndTabs): HTTP's optional white space around
//   a header's value, the blanks between the fields of an authorized_keys line.
// - Unicode white space (isUnicodeSpace, trimUnicodeSpace): every code point with the
//   White_Space property, and the byte-order mark U+FEFF.
//
//   trim(" \tid\r\n") == "id";   trimSpacesAndTabs(" gzip\r") == "gzip\r"
//   trimUnicodeSpace("\xEF\xBB\xBF[Interface]\xC2\xA0") == "[Interface]"

#include <string_view>
#include <vector>

namespace korvel::text {

constexpr bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

bool isUnicodeSpace(char32_t codePoint);

// Without ASCII white space at either end (trimStart: at the start, trimEnd: at the end).
std::string_view trim(std::string_view text);
std::string_view trimStart(std::string_view text);
std::string_view trimEnd(std::string_view text);

// True when the text is empty or only ASCII white space.
inline bool isBlank(std::string_view text) { return trim(text).empty(); }

// Without spaces and tabs at either end.
std::string_view trimSpacesAndTabs(std::string_view text);

// Without Unicode white space (and byte-order marks) at either end; an ill-formed byte
// is not white space.
std::string_view trimUnicodeSpace(std::string_view text);
std::string_view trimUnicodeSpaceStart(std::string_view text);
std::string_view trimUnicodeSpaceEnd(std::string_view text);
// The words of a text: the parts between runs of Unicode white space, in order; none for a
// text that is only white space.
std::vector<std::string_view> splitAtUnicodeSpace(std::string_view text);

}  // namespace korvel::text
