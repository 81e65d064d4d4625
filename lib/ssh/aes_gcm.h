#pragma once

#include "lib/crypto/bytes.h"
#include "lib/ssh/cipher.h"

#include <array>
#include <memory>

struct evp_cipher_ctx_st;

namespace korvel::ssh {

// aes128-gcm@openssh.com and aes256-gcm@openssh.com (RFC 5647 as OpenSSH uses it): the
// packet length travels in clear as additional authenticated data, the rest is encrypted
// with AES-GCM under a 12-byte nonce whose last 8 bytes count packets (the invocation
// counter, incremented after every packet whatever the sequence number), 16-byte tag.
class AesGcmCipher final : public PacketCipher {
 public:
  // key of 16 or 32 bytes, iv of 12 bytes.
  AesGcmCipher(ByteView key, ByteView iv);
  ~AesGcmCipher() override;

  std::size_t blockSize() const override { return 16; }
  std::size_t tagSize() const override { return 16; }
  bool lengthIsAad() const override { return true; }
  std::uint32_t packetLength(std::uint32_t sequence, ByteView first4) override;
  void seal(std::uint32_t sequence, MutableByteView packet) override;
  bool open(std::uint32_t sequence, MutableByteView packet) override;
  bool opensElsewhere() const override { return true; }
  std::unique_ptr<PacketCipher> copyState() const override;
  void skip(std::size_t packets) override;

 private:
  AesGcmCipher() = default;
  void nextNonce();

  evp_cipher_ctx_st* _ctx = nullptr;
  std::array<std::uint8_t, 12> _nonce{};
};

}  // namespace korvel::ssh
