#include "lib/text/trim.h"

#include <vector>

#include "lib/text/utf8.h"

namespace korvel::text {

namespace {

template <class IsSpace>
std::string_view trimBytes(std::string_view text, IsSpace isSpace, bool start, bool end) {
  if (start) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  }
  if (end) {
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  }
  return text;
}

// The byte length of the white-space code point the text ends with, or 0.
std::size_t trailingUnicodeSpace(std::string_view text) {
  // The code points with the property are at most three bytes long.
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    const Utf8Step step = decodeUtf8(text, text.size() - length);
    if (step.wellFormed && step.length == length) return isUnicodeSpace(step.codePoint) ? length : 0;
  }
  return 0;
}

}  // namespace

bool isUnicodeSpace(char32_t c) {
  if (c <= 0x7F) return isAsciiSpace(static_cast<char>(c));
  switch (c) {
    case 0x0085:  // next line
    case 0x00A0:  // no-break space
    case 0x1680:  // ogham space mark
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
    case 0x202F:  // narrow no-break space
    case 0x205F:  // medium mathematical space
    case 0x3000:  // ideographic space
    case 0xFEFF:  // byte-order mark (zero width no-break space)
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;  // en quad .. hair space
  }
}

std::string_view trim(std::string_view text) { return trimBytes(text, isAsciiSpace, true, true); }
std::string_view trimStart(std::string_view text) { return trimBytes(text, isAsciiSpace, true, false); }
std::string_view trimEnd(std::string_view text) { return trimBytes(text, isAsciiSpace, false, true); }

std::string_view trimSpacesAndTabs(std::string_view text) { return trimBytes(text, isSpaceOrTab, true, true); }

std::string_view trimUnicodeSpaceStart(std::string_view text) {
  while (!text.empty()) {
    const Utf8Step step = decodeUtf8(text, 0);
    if (!step.wellFormed || !isUnicodeSpace(step.codePoint)) break;
    text.remove_prefix(step.length);
  }
  return text;
}

std::string_view trimUnicodeSpaceEnd(std::string_view text) {
  while (const std::size_t length = trailingUnicodeSpace(text)) text.remove_suffix(length);
  return text;
}

std::string_view trimUnicodeSpace(std::string_view text) { return trimUnicodeSpaceEnd(trimUnicodeSpaceStart(text)); }

std::vector<std::string_view> splitAtUnicodeSpace(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t wordStart = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decodeUtf8(text, at);
    const bool space = step.wellFormed && isUnicodeSpace(step.codePoint);
    if (space && wordStart != std::string_view::npos) {
      words.push_back(text.substr(wordStart, at - wordStart));
      wordStart = std::string_view::npos;
    } else if (!space && wordStart == std::string_view::npos) {
      wordStart = at;
    }
    at += step.length;
  }
  if (wordStart != std::string_view::npos) words.push_back(text.substr(wordStart));
  return words;
}

}  // namespace korvel::text
