/*
 * Hashes a fixed label, the network and the node with SHA-256 and keeps the first 8 bytes as hex;
 * the zero bytes between them keep "ab" with "c" apart from "a" with "bc".
 */
#include <array>
#include <cstdint>

#include "lib/crypto/hex.h"
#include "lib/crypto/sha256.h"
#include "native/draxo/pools/policy/hybrid_policy.h"

namespace korvel::core::pools {

std::string policyKey(std::string_view network, std::string_view node) {
  static constexpr std::array<std::uint8_t, 1> zero{0};
  crypto::Sha256 hash;
  hash.update(crypto::asBytes("korvel-hybrid-policy")).update(zero).update(crypto::asBytes(network));
  hash.update(zero).update(crypto::asBytes(node));
  const crypto::Sha256Digest digest = hash.finish();
  return crypto::hexEncode(crypto::ByteView(digest.data(), 8));
}

}  // namespace korvel::core::pools
