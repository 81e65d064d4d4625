/*
 * Derives the OpenSSH public key text from an Ed25519 seed and bundles it with the key id and a
 * shared copy of the seed.
 */
#include "app/services/draxo/identity/draxo_identity.h"

#include <cstdint>
#include <utility>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/secure_memory.h"

namespace korvel::app {

namespace {

// Writes the length high byte first: 11 becomes 00 00 00 0b.
void putLengthPrefixed(crypto::Bytes& blob, crypto::ByteView part) {
  const auto n = static_cast<std::uint32_t>(part.size());
  for (int shift = 24; shift >= 0; shift -= 8) blob.push_back(static_cast<std::uint8_t>(n >> shift));
  blob.insert(blob.end(), part.begin(), part.end());
}

}  // namespace

std::string draxoPublicKeyText(crypto::ByteView seed) {
  const crypto::Ed25519PublicKey key = crypto::ed25519PublicKeyFromSeed(seed);
  crypto::Bytes blob;
  putLengthPrefixed(blob, crypto::asBytes("ssh-ed25519"));
  putLengthPrefixed(blob, key);
  return "ssh-ed25519 " + crypto::base64Encode(blob);
}

DraxoIdentity DraxoIdentity::fromSeed(std::string keyId, crypto::ByteView seed) {
  DraxoIdentity identity;
  identity.keyId = std::move(keyId);
  identity.publicKey = draxoPublicKeyText(seed);
  // The caller's own seed bytes stay untouched, so the caller still has to wipe them.
  identity.seed = std::make_shared<crypto::Bytes>(seed.begin(), seed.end());
  return identity;
}

// Const because only the pointed-to bytes change; without a seed it does nothing.
void DraxoIdentity::wipeSeed() const {
  if (seed) crypto::secureZero(*seed);
}

}  // namespace korvel::app
