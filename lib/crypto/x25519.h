#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/secret_bytes.h"

namespace korvel::crypto {

inline constexpr std::size_t kX25519KeySize = 32;

using X25519PublicKey = std::array<std::uint8_t, kX25519KeySize>;

// The X25519 function itself (libsodium): the scalar is clamped and the top bit of the
// u-coordinate ignored, as the function is defined. Throws CryptoError(InvalidLength)
// unless both are 32 bytes, and CryptoError(LowOrderPoint) when the result would be all
// zeros: a peer that sends a low-order point would otherwise fix the shared secret, so
// key exchange must refuse it.
SecretBytes x25519(ByteView scalar, ByteView uCoordinate);

// The public key (scalar times the base point 9) of a 32-byte private key.
X25519PublicKey x25519PublicKey(ByteView privateKey);

// An X25519 key pair for one key exchange (e.g. curve25519-sha256). The private key is
// wiped when the pair goes away. Move-only.
class X25519KeyPair {
 public:
  static X25519KeyPair generate(RandomSource& random = defaultRandomSource());
  // Throws CryptoError(InvalidLength) unless privateKey has 32 bytes.
  static X25519KeyPair fromPrivateKey(ByteView privateKey);

  const X25519PublicKey& publicKey() const { return _publicKey; }
  ByteView privateKey() const { return _privateKey.view(); }

  // The shared secret with the peer's public key; throws as x25519() does.
  SecretBytes sharedSecret(ByteView peerPublicKey) const;

 private:
  X25519KeyPair(SecretBytes privateKey, const X25519PublicKey& publicKey);

  SecretBytes _privateKey;
  X25519PublicKey _publicKey{};
};

}  // namespace korvel::crypto
