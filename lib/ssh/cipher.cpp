/*
 * Turns a cipher name into a packet cipher. findCipher() gives the key and IV sizes that
 * makeCipher() then insists on, and makeNoneCipher() supplies the pass-through used where packets
 * are not encrypted.
 */
#include "lib/ssh/cipher.h"

#include "lib/ssh/aes_gcm.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/chacha20_poly1305.h"

#include <stdexcept>
#include <string>

namespace korvel::ssh {

namespace {

// Key size, then IV size, in bytes. ChaCha20-Poly1305 takes two 32-byte keys and no IV, as its
// nonce is the sequence number.
constexpr CipherSpec kCiphers[] = {
    {alg::kAes128Gcm, 16, 12},
    {alg::kAes256Gcm, 32, 12},
    {alg::kChacha20Poly1305, 64, 0},
};

// Leaves packets as they are and accepts them all. Its block size of 8 is the smallest unit SSH
// pads to.
class NoneCipher final : public PacketCipher {
 public:
  std::size_t blockSize() const override { return 8; }
  std::size_t tagSize() const override { return 0; }
  bool lengthIsAad() const override { return false; }
  std::uint32_t packetLength(std::uint32_t, ByteView first4) override {
    // Big-endian: 00 00 01 2c is 300.
    return (std::uint32_t{first4[0]} << 24) | (std::uint32_t{first4[1]} << 16) | (std::uint32_t{first4[2]} << 8) |
           first4[3];
  }
  void seal(std::uint32_t, MutableByteView) override {}
  bool open(std::uint32_t, MutableByteView) override { return true; }
};

}  // namespace

// The pointer refers to the static table, so it stays valid; an unknown name gives null.
const CipherSpec* findCipher(std::string_view name) {
  for (const auto& spec : kCiphers) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

std::unique_ptr<PacketCipher> makeCipher(std::string_view name, ByteView key, ByteView iv) {
  const CipherSpec* spec = findCipher(name);
  if (!spec || key.size() != spec->keySize || iv.size() != spec->ivSize) {
    throw std::invalid_argument("no cipher " + std::string(name) + " with these key and IV sizes");
  }
  if (spec->name == alg::kChacha20Poly1305) return std::make_unique<Chacha20Poly1305Cipher>(key);
  // Whatever else the table lists is built as AES-GCM, so an entry of another kind needs its own
  // branch above.
  return std::make_unique<AesGcmCipher>(key, iv);
}

std::unique_ptr<PacketCipher> makeNoneCipher() { return std::make_unique<NoneCipher>(); }

}  // namespace korvel::ssh
