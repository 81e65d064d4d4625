/*
 * Helpers that build byte strings for tests, from hex text or by counting up.
 */
#pragma once

#include "lib/crypto/bytes.h"

#include <string>
#include <string_view>

namespace korvel::ssh::testing {

// Takes digits in pairs; an odd last digit is ignored.
inline crypto::Bytes hex(std::string_view text) {
  crypto::Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Values wrap past 255: 8 bytes from 250 end in 255, 0, 1.
inline crypto::Bytes sequenceBytes(std::size_t count, std::uint8_t first = 0) {
  crypto::Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

}  // namespace korvel::ssh::testing
