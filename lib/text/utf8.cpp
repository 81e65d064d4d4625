#include "lib/text/utf8.h"

namespace korvel::text {

namespace {

// Where a sequence's lead byte allows its second byte to lie: overlong forms, surrogates
// and values above U+10FFFF show there.
struct LeadRule {
  std::size_t length = 0;  // 0: the byte begins no sequence
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

LeadRule leadRule(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

}  // namespace

Utf8Step decodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  const LeadRule rule = leadRule(lead);
  if (rule.length == 0) return {kReplacementCharacter, 1, false};
  char32_t code = lead & (0xFF >> (rule.length + 1));
  for (std::size_t i = 1; i < rule.length; ++i) {
    if (at + i >= text.size()) return {kReplacementCharacter, i, false};
    const unsigned char next = byte(at + i);
    const bool fits = i == 1 ? next >= rule.low && next <= rule.high : next >= 0x80 && next <= 0xBF;
    if (!fits) return {kReplacementCharacter, i, false};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, rule.length, true};
}

std::optional<std::size_t> findInvalidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decodeUtf8(text, at);
    if (!step.wellFormed) return at;
    at += step.length;
  }
  return std::nullopt;
}

std::string validUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = decodeUtf8(bytes, at);
    if (step.wellFormed) {
      out.append(bytes.substr(at, step.length));
    } else {
      appendUtf8(out, kReplacementCharacter);
    }
    at += step.length;
  }
  return out;
}

void appendUtf8(std::string& out, char32_t code) {
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacementCharacter;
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

std::string utf8FromCodePoint(char32_t codePoint) {
  std::string out;
  appendUtf8(out, codePoint);
  return out;
}

std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  forEachCodePoint(text, [&count](char32_t) { ++count; });
  return count;
}

std::string_view firstCodePoints(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) at += decodeUtf8(text, at).length;
  return text.substr(0, at);
}

std::string_view utf8PrefixWithin(std::string_view text, std::size_t maxBytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + decodeUtf8(text, at).length;
    if (next > maxBytes) break;
    at = next;
  }
  return text.substr(0, at);
}

}  // namespace korvel::text
