#include "lib/ssh/aes_gcm.h"

#include "lib/crypto/secure_memory.h"
#include "lib/crypto/openssl_lifetime.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace korvel::ssh {

AesGcmCipher::AesGcmCipher(ByteView key, ByteView iv) {
  if ((key.size() != 16 && key.size() != 32) || iv.size() != _nonce.size()) {
    throw std::invalid_argument("AES-GCM needs a 16 or 32 byte key and a 12 byte IV");
  }
  std::copy(iv.begin(), iv.end(), _nonce.begin());
  crypto::keepOpenSslUntilProcessEnd();
  _ctx = EVP_CIPHER_CTX_new();
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_gcm() : EVP_aes_256_gcm();
  // The direction is chosen per packet (enc = 1 or 0); the key schedule is set once.
  if (!_ctx || EVP_CipherInit_ex(_ctx, cipher, nullptr, key.data(), nullptr, 1) != 1) {
    EVP_CIPHER_CTX_free(_ctx);
    throw std::runtime_error("AES-GCM setup failed");
  }
}

AesGcmCipher::~AesGcmCipher() {
  EVP_CIPHER_CTX_free(_ctx);  // clears the key schedule
  crypto::secureZero(_nonce);
}

void AesGcmCipher::nextNonce() {
  for (std::size_t i = _nonce.size(); i-- > 4;) {
    if (++_nonce[i] != 0) break;
  }
}

std::uint32_t AesGcmCipher::packetLength(std::uint32_t, ByteView first4) {
  return (std::uint32_t{first4[0]} << 24) | (std::uint32_t{first4[1]} << 16) | (std::uint32_t{first4[2]} << 8) |
         first4[3];
}

void AesGcmCipher::seal(std::uint32_t, MutableByteView packet) {
  const std::size_t bodySize = packet.size() - 4 - 16;
  int outLength = 0;
  std::uint8_t* body = packet.data() + 4;
  const bool ok = EVP_CipherInit_ex(_ctx, nullptr, nullptr, nullptr, _nonce.data(), 1) == 1 &&
                  EVP_CipherUpdate(_ctx, nullptr, &outLength, packet.data(), 4) == 1 &&
                  EVP_CipherUpdate(_ctx, body, &outLength, body, static_cast<int>(bodySize)) == 1 &&
                  EVP_CipherFinal_ex(_ctx, body + bodySize, &outLength) == 1 &&
                  EVP_CIPHER_CTX_ctrl(_ctx, EVP_CTRL_GCM_GET_TAG, 16, body + bodySize) == 1;
  if (!ok) throw std::runtime_error("AES-GCM encryption failed");
  nextNonce();
}

bool AesGcmCipher::open(std::uint32_t, MutableByteView packet) {
  if (packet.size() < 4 + 16) return false;
  const std::size_t bodySize = packet.size() - 4 - 16;
  int outLength = 0;
  std::uint8_t* body = packet.data() + 4;
  // OpenSSL compares the tag in constant time inside EVP_CipherFinal_ex.
  const bool ok = EVP_CipherInit_ex(_ctx, nullptr, nullptr, nullptr, _nonce.data(), 0) == 1 &&
                  EVP_CIPHER_CTX_ctrl(_ctx, EVP_CTRL_GCM_SET_TAG, 16, body + bodySize) == 1 &&
                  EVP_CipherUpdate(_ctx, nullptr, &outLength, packet.data(), 4) == 1 &&
                  EVP_CipherUpdate(_ctx, body, &outLength, body, static_cast<int>(bodySize)) == 1 &&
                  EVP_CipherFinal_ex(_ctx, body + bodySize, &outLength) == 1;
  if (!ok) return false;
  nextNonce();
  return true;
}

std::unique_ptr<PacketCipher> AesGcmCipher::copyState() const {
  std::unique_ptr<AesGcmCipher> copy(new AesGcmCipher());
  copy->_ctx = EVP_CIPHER_CTX_new();
  if (!copy->_ctx || EVP_CIPHER_CTX_copy(copy->_ctx, _ctx) != 1) return nullptr;
  copy->_nonce = _nonce;
  return copy;
}

void AesGcmCipher::skip(std::size_t packets) {
  for (std::size_t i = 0; i < packets; ++i) nextNonce();
}

}  // namespace korvel::ssh
