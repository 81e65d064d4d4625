#include "lib/crypto/ed25519.h"

#include <sodium.h>

#include <algorithm>
#include <utility>

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/secure_memory.h"
#include "lib/crypto/sodium_runtime.h"

namespace korvel::crypto {

static_assert(crypto_sign_SEEDBYTES == kEd25519SeedSize);
static_assert(crypto_sign_PUBLICKEYBYTES == kEd25519PublicKeySize);
static_assert(crypto_sign_BYTES == kEd25519SignatureSize);

Ed25519KeyPair::Ed25519KeyPair(SecretBytes secretKey, const Ed25519PublicKey& publicKey)
    : _secretKey(std::move(secretKey)), _publicKey(publicKey) {}

Ed25519KeyPair Ed25519KeyPair::fromSeed(ByteView seed) {
  detail::ensureSodium();
  detail::requireSize(seed, kEd25519SeedSize, "Ed25519 seed");
  SecretBytes secretKey(crypto_sign_SECRETKEYBYTES);
  Ed25519PublicKey publicKey{};
  if (crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data()) != 0) {
    throw CryptoError(CryptoError::Kind::LibraryFailure, "Ed25519 key derivation failed");
  }
  return Ed25519KeyPair(std::move(secretKey), publicKey);
}

Ed25519KeyPair Ed25519KeyPair::generate(RandomSource& random) {
  const SecretBytes seed = random.secretBytes(kEd25519SeedSize);
  return fromSeed(seed);
}

ByteView Ed25519KeyPair::seed() const { return _secretKey.view().first(std::min(_secretKey.size(), kEd25519SeedSize)); }

Ed25519Signature Ed25519KeyPair::sign(ByteView message) const {
  if (_secretKey.size() != crypto_sign_SECRETKEYBYTES) {
    throw CryptoError(CryptoError::Kind::InvalidLength, "Ed25519 key pair has no secret key (moved from)");
  }
  Ed25519Signature signature{};
  if (crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), _secretKey.data()) != 0) {
    throw CryptoError(CryptoError::Kind::LibraryFailure, "Ed25519 signing failed");
  }
  return signature;
}

Ed25519PublicKey ed25519PublicKeyFromSeed(ByteView seed) { return Ed25519KeyPair::fromSeed(seed).publicKey(); }

bool ed25519Verify(ByteView publicKey, ByteView message, ByteView signature) {
  if (publicKey.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize) return false;
  try {
    detail::ensureSodium();
  } catch (const CryptoError&) {
    return false;
  }
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), publicKey.data()) == 0;
}

}  // namespace korvel::crypto
