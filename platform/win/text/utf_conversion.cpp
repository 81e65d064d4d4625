#include "platform/win/text/utf_conversion.h"

#include <cstdint>

#include "lib/text/utf8.h"

namespace korvel::platform::win {

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes one sequence of text already known to be valid UTF-8.
char32_t decodeValid(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra = 0;
  char32_t code = lead;
  if (lead >= 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else if (lead >= 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if (lead >= 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  }
  ++at;
  for (int i = 0; i < extra; ++i, ++at) {
    code = (code << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
  }
  return code;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::u16string strictUtf16FromUtf8(std::string_view utf8) {
  if (utf8.empty() || !text::isValidUtf8(utf8)) {
    return {};
  }
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t code = decodeValid(utf8, at);
    if (code < 0x10000) {
      out.push_back(static_cast<char16_t>(code));
    } else {
      const char32_t v = code - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

std::string strictUtf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size(); ++at) {
    const char16_t unit = utf16[at];
    if (isHighSurrogate(unit)) {
      if (at + 1 >= utf16.size() || !isLowSurrogate(utf16[at + 1])) {
        return {};
      }
      const char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(utf16[at + 1]) - 0xDC00);
      appendUtf8(out, code);
      ++at;
    } else if (isLowSurrogate(unit)) {
      return {};
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace korvel::platform::win
