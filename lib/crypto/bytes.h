#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::crypto {

// Owned bytes: what every operation of this library answers.
using Bytes = std::vector<std::uint8_t>;
// Borrowed bytes: what every operation of this library takes. A Bytes, a std::array of
// bytes or a SecretBytes converts to it; text goes through asBytes().
using ByteView = std::span<const std::uint8_t>;
using MutableByteView = std::span<std::uint8_t>;

// The bytes of a text as they are (UTF-8 for our texts), without copying.
inline ByteView asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline Bytes toBytes(std::string_view text) {
  const ByteView view = asBytes(text);
  return Bytes(view.begin(), view.end());
}

// Bytes as a text, one char per byte (no encoding is checked).
inline std::string toString(ByteView bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Joins parts in order, e.g. nonce, ciphertext and tag.
inline Bytes concat(std::initializer_list<ByteView> parts) {
  std::size_t total = 0;
  for (ByteView part : parts) total += part.size();
  Bytes joined;
  joined.reserve(total);
  for (ByteView part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

}  // namespace korvel::crypto
