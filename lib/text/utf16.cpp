#include "lib/text/utf16.h"

#include "lib/text/utf8.h"

namespace korvel::text {

namespace {

// Converts, answering false at the first ill-formed sequence when strict.
bool toUtf16(std::string_view utf8, bool strict, std::u16string& out) {
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Step step = decodeUtf8(utf8, at);
    if (strict && !step.wellFormed) return false;
    appendUtf16(out, step.codePoint);
    at += step.length;
  }
  return true;
}

bool toUtf8(std::u16string_view utf16, bool strict, std::string& out) {
  out.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char16_t unit = utf16[at];
    char32_t code = unit;
    if (isHighSurrogate(unit) && at + 1 < utf16.size() && isLowSurrogate(utf16[at + 1])) {
      code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(utf16[at + 1]) - 0xDC00);
      ++at;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      if (strict) return false;
      code = kReplacementCharacter;
    }
    appendUtf8(out, code);
  }
  return true;
}

}  // namespace

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  forEachCodePoint(utf8, [&units](char32_t code) { units += code > 0xFFFF ? 2 : 1; });
  return units;
}

void appendUtf16(std::u16string& out, char32_t code) {
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacementCharacter;
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
    return;
  }
  const char32_t v = code - 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  if (!toUtf16(utf8, true, out)) return std::nullopt;
  return out;
}

std::u16string utf16FromUtf8Lossy(std::string_view utf8) {
  std::u16string out;
  toUtf16(utf8, false, out);
  return out;
}

std::optional<std::string> utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  if (!toUtf8(utf16, true, out)) return std::nullopt;
  return out;
}

std::string utf8FromUtf16Lossy(std::u16string_view utf16) {
  std::string out;
  toUtf8(utf16, false, out);
  return out;
}

std::string_view utf16PrefixWithin(std::string_view utf8, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const Utf8Step step = decodeUtf8(utf8, at);
    const std::size_t needed = step.codePoint > 0xFFFF ? 2 : 1;
    if (units + needed > maxUnits) return utf8.substr(0, at);
    units += needed;
    at += step.length;
  }
  return utf8;
}

}  // namespace korvel::text
