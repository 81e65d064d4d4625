/*
 * Encrypts and authenticates SSH packets in place with libsodium, taking the nonce from the
 * packet's sequence number. A receiver decrypts the four length bytes with packetLength() to learn
 * how much to read, then passes the whole packet, still encrypted, to open(). The object keeps
 * only its two keys, so both sides must count packets alike, and a number must not repeat under
 * one key.
 */
#include "lib/ssh/chacha20_poly1305.h"

#include "lib/crypto/secure_memory.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace korvel::ssh {

namespace {

using Nonce = std::array<std::uint8_t, crypto_stream_chacha20_NONCEBYTES>;

// Bytes 0 to 3 stay zero and the number fills bytes 4 to 7: 0x01020304 gives 00 00 00 00 01 02 03
// 04.
Nonce nonceFor(std::uint32_t sequence) {
  Nonce nonce{};
  for (int i = 0; i < 4; ++i) nonce[7 - i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return nonce;
}

// The one-time Poly1305 key: the first 32 bytes of the main key's block 0.
struct PolyKey {
  std::array<std::uint8_t, crypto_onetimeauth_poly1305_KEYBYTES> bytes{};
  PolyKey(const Nonce& nonce, const crypto::SecretBytes& mainKey) {
    crypto_stream_chacha20(bytes.data(), bytes.size(), nonce.data(), mainKey.data());
  }
  ~PolyKey() { crypto::secureZero(bytes); }
};

}  // namespace

// The members are built before the size check in the body runs, so a wrong size gives them empty
// views instead of slicing past the end.
Chacha20Poly1305Cipher::Chacha20Poly1305Cipher(ByteView key64)
    : _mainKey(key64.size() == 64 ? key64.first(32) : ByteView()),
      _headerKey(key64.size() == 64 ? key64.subspan(32) : ByteView()) {
  if (key64.size() != 64) throw std::invalid_argument("chacha20-poly1305 needs a 64 byte key");
  if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
}

std::uint32_t Chacha20Poly1305Cipher::packetLength(std::uint32_t sequence, ByteView first4) {
  const Nonce nonce = nonceFor(sequence);
  // Decrypts into a copy, since open() needs the length bytes still encrypted to check the tag.
  std::array<std::uint8_t, 4> plain{};
  crypto_stream_chacha20_xor(plain.data(), first4.data(), 4, nonce.data(), _headerKey.data());
  return (std::uint32_t{plain[0]} << 24) | (std::uint32_t{plain[1]} << 16) | (std::uint32_t{plain[2]} << 8) |
         plain[3];
}

void Chacha20Poly1305Cipher::seal(std::uint32_t sequence, MutableByteView packet) {
  const Nonce nonce = nonceFor(sequence);
  // The packet must already have room for the tag at its end: of 36 bytes, 16 are body.
  const std::size_t bodySize = packet.size() - 4 - 16;
  std::uint8_t* data = packet.data();
  crypto_stream_chacha20_xor(data, data, 4, nonce.data(), _headerKey.data());
  crypto_stream_chacha20_xor_ic(data + 4, data + 4, bodySize, nonce.data(), 1, _mainKey.data());
  const PolyKey polyKey(nonce, _mainKey);
  crypto_onetimeauth_poly1305(data + 4 + bodySize, data, 4 + bodySize, polyKey.bytes.data());
}

bool Chacha20Poly1305Cipher::open(std::uint32_t sequence, MutableByteView packet) {
  if (packet.size() < 4 + 16) return false;
  const Nonce nonce = nonceFor(sequence);
  const std::size_t bodySize = packet.size() - 4 - 16;
  std::uint8_t* data = packet.data();
  // The tag is checked before anything is decrypted, so a refused packet is left unchanged.
  const PolyKey polyKey(nonce, _mainKey);
  // Constant-time comparison inside libsodium.
  if (crypto_onetimeauth_poly1305_verify(data + 4 + bodySize, data, 4 + bodySize, polyKey.bytes.data()) != 0) {
    return false;
  }
  crypto_stream_chacha20_xor(data, data, 4, nonce.data(), _headerKey.data());
  crypto_stream_chacha20_xor_ic(data + 4, data + 4, bodySize, nonce.data(), 1, _mainKey.data());
  return true;
}

}  // namespace korvel::ssh
