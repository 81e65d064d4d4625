#include "app/services/gifts/gift_code.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

// The separators people type inside a code.
bool isSeparator(char32_t c) {
  return c == U'-' || c == U'\u2013' || c == U'\u2014' || c == U'_' || c == U'.' || text::isUnicodeSpace(c);
}

}  // namespace

bool GiftCode::hasShape(std::string_view value) {
  if (value.size() != kLength) return false;
  for (char c : value) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

std::optional<std::string> GiftCode::normalize(std::optional<std::string_view> value) {
  if (!value || value->size() > kMaxTextBytes) return std::nullopt;
  std::string kept;
  text::forEachCodePoint(*value, [&](char32_t c) {
    if (!isSeparator(c)) text::appendUtf8(kept, c);
  });
  kept = text::asciiUpper(kept);
  if (!hasShape(kept)) return std::nullopt;
  return kept;
}

std::string GiftCode::format(std::string_view value) {
  const std::string whole = normalize(value).value_or(text::asciiUpper(value));
  std::string out;
  std::size_t inPiece = 0;
  text::forEachCodePoint(whole, [&](char32_t c) {
    if (inPiece == 4) {
      out += '-';
      inPiece = 0;
    }
    text::appendUtf8(out, c);
    ++inPiece;
  });
  return out;
}

}  // namespace korvel::app
