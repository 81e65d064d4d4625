#include "app/services/control/wire/cli_utf8.h"

#include <cstddef>
#include <cstdint>

namespace korvel::app {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence at `at`, or 0 with `consumed` set to the length of
// the ill-formed prefix to replace (at least 1).
std::size_t wellFormedLength(std::string_view bytes, std::size_t at, std::size_t& consumed) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = b(at);
  consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;      // no overlong forms
    if (lead == 0xED) high = 0x9F;     // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;      // no overlong forms
    if (lead == 0xF4) high = 0x8F;     // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= bytes.size()) return 0;
    const std::uint8_t next = b(at + i);
    const bool ok = i == 1 ? next >= low && next <= high : isContinuation(next);
    if (!ok) return 0;
    consumed = i + 1;
  }
  return length;
}

}  // namespace

std::string decodeUtf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t consumed = 1;
    const std::size_t length = wellFormedLength(bytes, at, consumed);
    if (length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(kReplacement);
      at += consumed;
    }
  }
  return out;
}

}  // namespace korvel::app
