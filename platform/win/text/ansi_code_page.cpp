#include "platform/win/text/ansi_code_page.h"

#include <array>

#include "lib/text/utf8.h"

namespace korvel::platform::win {

namespace {

// Bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t codePointOf(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<char32_t>(byte);
}

}  // namespace

std::string utf8FromAnsi(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (const char c : ansi) text::appendUtf8(out, codePointOf(static_cast<unsigned char>(c)));
  return out;
}

std::string ansiFromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  text::forEachCodePoint(utf8, [&](char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      return;
    }
    for (unsigned byte = 0x80; byte <= 0x9F; ++byte) {
      if (kHighControls[byte - 0x80] == cp) {
        out.push_back(static_cast<char>(byte));
        return;
      }
    }
    out.push_back('?');
  });
  return out;
}

}  // namespace korvel::platform::win
