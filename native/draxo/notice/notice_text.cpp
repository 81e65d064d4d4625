#include "native/draxo/notice/notice_text.h"

#include "lib/crypto/hex.h"
#include "lib/text/code_point_class.h"
#include "lib/text/utf8.h"

#include <charconv>
#include <cstdint>

namespace korvel::core::notice {

bool isCanonicalServiceId(std::string_view text) {
  if (text.empty() || text.front() == '0') return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0;
}

bool isNoticeText(std::string_view text, std::size_t maxBytes, LineFeeds lineFeeds) {
  if (text.empty() || text.size() > maxBytes || !text::isValidUtf8(text)) return false;
  bool clean = true;
  text::forEachCodePoint(text, [&](char32_t codePoint) {
    if (codePoint == U'\n') {
      if (lineFeeds == LineFeeds::Refused) clean = false;
      return;
    }
    if (text::isControlOrFormat(codePoint)) clean = false;
  });
  return clean;
}

}  // namespace korvel::core::notice
