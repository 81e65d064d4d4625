#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/crypto/bytes.h"
#include "lib/crypto/hex.h"

namespace korvel::crypto::testing {

// Published test vectors are written in hex; a typo in one must fail loudly, not decode
// to something else.
inline Bytes fromHex(std::string_view hex) {
  auto bytes = hexDecode(hex);
  if (!bytes) throw std::invalid_argument("bad hex in test vector: " + std::string(hex));
  return *bytes;
}

}  // namespace korvel::crypto::testing
