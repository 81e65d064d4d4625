/*
 * Builds version 4 UUIDs from 16 random bytes and checks UUID texts. Both directions share one
 * layout, a length of 36 with four dash positions, so generator and checks cannot disagree about
 * the form. The stricter checks run isUuidText first and then look at single characters by index,
 * which is only valid once the length is known.
 */
#include "lib/crypto/uuid.h"

#include <array>
#include <cstdint>

#include "lib/crypto/hex.h"

namespace korvel::crypto {
namespace {

constexpr std::size_t kUuidTextSize = 36;
// Counted in the finished text, dashes included: 8 digits, then 8 + 1 + 4 = 13, and so on.
constexpr std::array<std::size_t, 4> kDashPositions{8, 13, 18, 23};

// Locale-independent on purpose: a UUID's digits are ASCII whatever the process locale.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isDashPosition(std::size_t i) {
  for (std::size_t dash : kDashPositions) {
    if (dash == i) return true;
  }
  return false;
}

}  // namespace

std::string uuidV4(RandomSource& random) {
  std::array<std::uint8_t, 16> raw{};
  random.fill(raw);
  raw[6] = static_cast<std::uint8_t>((raw[6] & 0x0f) | 0x40);  // version 4
  raw[8] = static_cast<std::uint8_t>((raw[8] & 0x3f) | 0x80);  // variant 10xx
  const std::string digits = hexEncode(raw);
  std::string text;
  text.reserve(kUuidTextSize);
  for (std::size_t i = 0, d = 0; i < kUuidTextSize; ++i) {
    // d moves on only where a digit is placed, so the 32 non-dash positions use up the 32 digits
    // of the 16 bytes exactly.
    text.push_back(isDashPosition(i) ? '-' : digits[d++]);
  }
  return text;
}

bool isUuidText(std::string_view text) {
  if (text.size() != kUuidTextSize) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool ok = isDashPosition(i) ? text[i] == '-' : isHexDigit(text[i]);
    if (!ok) return false;
  }
  return true;
}

bool isUuidV4Text(std::string_view text) {
  // Index 14 is the first digit of the third group, index 19 that of the fourth.
  if (!isUuidText(text) || text[14] != '4') return false;
  const char variant = text[19];
  return variant == '8' || variant == '9' || variant == 'a' || variant == 'b' || variant == 'A' || variant == 'B';
}

bool isStandardUuidText(std::string_view text) {
  if (!isUuidText(text)) return false;
  bool nil = true;
  bool max = true;
  for (char c : text) {
    nil = nil && (c == '0' || c == '-');
    max = max && (c == 'f' || c == 'F' || c == '-');
  }
  // Has to come before the version and variant checks, which would refuse both texts: their fourth
  // group starts with 0 or f.
  if (nil || max) return true;
  if (text[14] < '0' || text[14] > '8') return false;
  const char variant = text[19];
  return variant == '8' || variant == '9' || variant == 'a' || variant == 'b' || variant == 'A' || variant == 'B';
}

}  // namespace korvel::crypto
