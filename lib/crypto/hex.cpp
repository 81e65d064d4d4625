#include "lib/crypto/hex.h"

#include <sodium.h>

namespace korvel::crypto {

std::string hexEncode(ByteView bytes) {
  // sodium_bin2hex writes a terminating NUL, hence the one extra char, dropped after.
  std::string text(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  text.pop_back();
  return text;
}

std::optional<Bytes> hexDecode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  if (text.empty()) return Bytes{};  // libsodium wants a real output buffer
  Bytes bytes(text.size() / 2);
  std::size_t written = 0;
  // No characters to ignore and no end pointer: libsodium then refuses any text it does
  // not consume entirely.
  if (sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &written,
                     nullptr) != 0 ||
      written != bytes.size()) {
    return std::nullopt;
  }
  return bytes;
}

bool isLowerHex(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace korvel::crypto
