#pragma once

#include <cstddef>
#include <optional>

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/secret_bytes.h"

namespace korvel::crypto {

// ChaCha20-Poly1305 in its IETF form (libsodium): 32-byte key, 12-byte nonce, 16-byte tag,
// optional associated data that is authenticated but not encrypted. A nonce must never be
// used twice with one key; with random nonces keep to well under 2^32 messages per key.
// The key is held in wiped memory; move-only.
class ChaCha20Poly1305 {
 public:
  static constexpr std::size_t kKeySize = 32;
  static constexpr std::size_t kNonceSize = 12;
  static constexpr std::size_t kTagSize = 16;

  // Throws CryptoError(InvalidLength) unless key has 32 bytes.
  explicit ChaCha20Poly1305(ByteView key);

  // Ciphertext followed by the tag (plaintext size + 16). Throws CryptoError(InvalidLength)
  // for a nonce that is not 12 bytes or a message beyond the cipher's limit.
  Bytes seal(ByteView nonce, ByteView plaintext, ByteView associatedData = {}) const;
  // The plaintext of ciphertext-and-tag, or std::nullopt when it does not authenticate:
  // wrong key, nonce or associated data, any changed byte, fewer than 16 bytes, a nonce
  // that is not 12 bytes.
  std::optional<Bytes> open(ByteView nonce, ByteView sealed, ByteView associatedData = {}) const;

  // The self-contained form: a fresh nonce from `random`, then ciphertext, then tag.
  Bytes sealWithRandomNonce(ByteView plaintext, ByteView associatedData = {},
                            RandomSource& random = defaultRandomSource()) const;
  // Opens nonce || ciphertext || tag; std::nullopt when shorter than 28 bytes or when it
  // does not authenticate.
  std::optional<Bytes> openWithNoncePrefix(ByteView box, ByteView associatedData = {}) const;

 private:
  SecretBytes _key;
};

}  // namespace korvel::crypto
