/*
 * Wraps libsodium's X25519 calls in functions that check lengths and throw CryptoError in place of
 * returning codes. Key pairs are built on top: both factories derive the public key through
 * x25519PublicKey, and sharedSecret goes through x25519, so the checks sit in one place.
 */
#include "lib/crypto/x25519.h"

#include <sodium.h>

#include <utility>

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/sodium_runtime.h"

namespace korvel::crypto {

// The library writes and reads this many bytes through bare pointers, so a differing constant must
// stop the build.
static_assert(crypto_scalarmult_BYTES == kX25519KeySize);
static_assert(crypto_scalarmult_SCALARBYTES == kX25519KeySize);

SecretBytes x25519(ByteView scalar, ByteView uCoordinate) {
  detail::ensureSodium();
  // crypto_scalarmult receives no lengths; a shorter view would be read past its end.
  detail::requireSize(scalar, kX25519KeySize, "X25519 scalar");
  detail::requireSize(uCoordinate, kX25519KeySize, "X25519 u-coordinate");
  SecretBytes result(kX25519KeySize);
  // libsodium answers -1 for the all-zero result (and refuses the known low-order points
  // before computing anything).
  if (crypto_scalarmult(result.data(), scalar.data(), uCoordinate.data()) != 0) {
    throw CryptoError(CryptoError::Kind::LowOrderPoint, "X25519: the peer's point has low order");
  }
  return result;
}

X25519PublicKey x25519PublicKey(ByteView privateKey) {
  detail::ensureSodium();
  detail::requireSize(privateKey, kX25519KeySize, "X25519 private key");
  X25519PublicKey publicKey{};
  if (crypto_scalarmult_base(publicKey.data(), privateKey.data()) != 0) {
    throw CryptoError(CryptoError::Kind::LibraryFailure, "X25519 public key derivation failed");
  }
  return publicKey;
}

X25519KeyPair::X25519KeyPair(SecretBytes privateKey, const X25519PublicKey& publicKey)
    : _privateKey(std::move(privateKey)), _publicKey(publicKey) {}

X25519KeyPair X25519KeyPair::generate(RandomSource& random) {
  SecretBytes privateKey = random.secretBytes(kX25519KeySize);
  // Derived while privateKey still holds the key, as the next line moves it away.
  const X25519PublicKey publicKey = x25519PublicKey(privateKey);
  return X25519KeyPair(std::move(privateKey), publicKey);
}

X25519KeyPair X25519KeyPair::fromPrivateKey(ByteView privateKey) {
  // Also the length check: a wrong size throws here, before a copy of the key is made.
  const X25519PublicKey publicKey = x25519PublicKey(privateKey);
  return X25519KeyPair(SecretBytes(privateKey), publicKey);
}

SecretBytes X25519KeyPair::sharedSecret(ByteView peerPublicKey) const {
  return x25519(_privateKey, peerPublicKey);
}

}  // namespace korvel::crypto
