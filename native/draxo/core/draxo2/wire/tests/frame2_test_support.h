#pragma once

#include <cstdint>
#include <initializer_list>

#include "lib/crypto/bytes.h"

namespace korvel::core::draxo2::testing {

inline crypto::Bytes bytesOf(std::initializer_list<std::uint8_t> bytes) { return crypto::Bytes(bytes); }

// The 16 header bytes of a frame: body length, type, eleven zero bytes.
inline crypto::Bytes header(std::uint32_t length, std::uint8_t type) {
  crypto::Bytes out = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                       static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), type};
  out.resize(16, 0);
  return out;
}

// A header followed by the body.
inline crypto::Bytes wireFrame(std::uint8_t type, crypto::ByteView body) {
  crypto::Bytes out = header(static_cast<std::uint32_t>(body.size()), type);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A frame of `length` body bytes, each 0x5a.
inline crypto::Bytes filledFrame(std::uint8_t type, std::uint32_t length) {
  return wireFrame(type, crypto::Bytes(length, 0x5a));
}

}  // namespace korvel::core::draxo2::testing
