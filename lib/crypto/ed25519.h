#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/secret_bytes.h"

namespace korvel::crypto {

inline constexpr std::size_t kEd25519SeedSize = 32;
inline constexpr std::size_t kEd25519PublicKeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

// The raw 32-byte public key: what an SSH "ssh-ed25519" key blob carries after its name.
using Ed25519PublicKey = std::array<std::uint8_t, kEd25519PublicKeySize>;
using Ed25519Signature = std::array<std::uint8_t, kEd25519SignatureSize>;

// An Ed25519 signing key (libsodium). The 32-byte seed is the private key: the same seed
// always gives the same key pair, so a stored seed is a stored identity. The secret part
// is wiped when the key pair goes away. Move-only; a moved-from key pair cannot sign.
class Ed25519KeyPair {
 public:
  // Throws CryptoError(InvalidLength) unless seed has 32 bytes.
  static Ed25519KeyPair fromSeed(ByteView seed);
  // A fresh key pair from 32 bytes of `random`.
  static Ed25519KeyPair generate(RandomSource& random = defaultRandomSource());

  const Ed25519PublicKey& publicKey() const { return _publicKey; }
  // The 32 secret seed bytes, for storing the identity; valid while the key pair lives.
  ByteView seed() const;

  // A detached signature over the message (pure Ed25519, no pre-hash, no context).
  Ed25519Signature sign(ByteView message) const;

 private:
  Ed25519KeyPair(SecretBytes secretKey, const Ed25519PublicKey& publicKey);

  SecretBytes _secretKey;  // libsodium's 64-byte form: the seed, then the public key
  Ed25519PublicKey _publicKey{};
};

// The public key belonging to a seed; throws CryptoError(InvalidLength) unless 32 bytes.
Ed25519PublicKey ed25519PublicKeyFromSeed(ByteView seed);

// True only for a valid signature by that key over exactly that message. Any input of the
// wrong length, a key that is not a valid point and a non-canonical signature answer
// false; nothing here throws.
bool ed25519Verify(ByteView publicKey, ByteView message, ByteView signature);

}  // namespace korvel::crypto
