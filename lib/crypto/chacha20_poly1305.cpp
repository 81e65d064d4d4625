#include "lib/crypto/chacha20_poly1305.h"

#include <sodium.h>

#include <array>

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/sodium_runtime.h"

namespace korvel::crypto {

static_assert(crypto_aead_chacha20poly1305_ietf_KEYBYTES == ChaCha20Poly1305::kKeySize);
static_assert(crypto_aead_chacha20poly1305_ietf_NPUBBYTES == ChaCha20Poly1305::kNonceSize);
static_assert(crypto_aead_chacha20poly1305_ietf_ABYTES == ChaCha20Poly1305::kTagSize);

namespace {

ByteView checkedKey(ByteView key) {
  detail::requireSize(key, ChaCha20Poly1305::kKeySize, "ChaCha20-Poly1305 key");
  return key;
}

}  // namespace

ChaCha20Poly1305::ChaCha20Poly1305(ByteView key) : _key(checkedKey(key)) { detail::ensureSodium(); }

Bytes ChaCha20Poly1305::seal(ByteView nonce, ByteView plaintext, ByteView associatedData) const {
  detail::requireSize(nonce, kNonceSize, "ChaCha20-Poly1305 nonce");
  if (plaintext.size() > crypto_aead_chacha20poly1305_ietf_MESSAGEBYTES_MAX) {
    throw CryptoError(CryptoError::Kind::InvalidLength, "ChaCha20-Poly1305: message too long");
  }
  Bytes sealed(plaintext.size() + kTagSize);
  unsigned long long written = 0;
  if (crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &written, plaintext.data(), plaintext.size(),
                                                associatedData.data(), associatedData.size(), nullptr,
                                                nonce.data(), _key.data()) != 0 ||
      written != sealed.size()) {
    throw CryptoError(CryptoError::Kind::LibraryFailure, "ChaCha20-Poly1305 encryption failed");
  }
  return sealed;
}

std::optional<Bytes> ChaCha20Poly1305::open(ByteView nonce, ByteView sealed, ByteView associatedData) const {
  if (nonce.size() != kNonceSize || sealed.size() < kTagSize || _key.size() != kKeySize) return std::nullopt;
  Bytes plaintext(sealed.size() - kTagSize);
  unsigned long long written = 0;
  // libsodium checks the tag before it decrypts anything, so a forged box yields no
  // plaintext bytes at all.
  if (crypto_aead_chacha20poly1305_ietf_decrypt(plaintext.data(), &written, nullptr, sealed.data(), sealed.size(),
                                                associatedData.data(), associatedData.size(), nonce.data(),
                                                _key.data()) != 0 ||
      written != plaintext.size()) {
    return std::nullopt;
  }
  return plaintext;
}

Bytes ChaCha20Poly1305::sealWithRandomNonce(ByteView plaintext, ByteView associatedData, RandomSource& random) const {
  std::array<std::uint8_t, kNonceSize> nonce{};
  random.fill(nonce);
  return concat({nonce, seal(nonce, plaintext, associatedData)});
}

std::optional<Bytes> ChaCha20Poly1305::openWithNoncePrefix(ByteView box, ByteView associatedData) const {
  if (box.size() < kNonceSize + kTagSize) return std::nullopt;
  return open(box.first(kNonceSize), box.subspan(kNonceSize), associatedData);
}

}  // namespace korvel::crypto
