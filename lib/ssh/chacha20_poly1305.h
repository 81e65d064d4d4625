#pragma once

#include "lib/crypto/bytes.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/ssh/cipher.h"

namespace korvel::ssh {

// chacha20-poly1305@openssh.com: a 64-byte key split into the main key (first 32 bytes)
// and the header key (last 32). Under the nonce "sequence number as 8 big-endian bytes",
// the header key's ChaCha20 stream (original 64-bit nonce variant) encrypts the four
// length bytes; the main key's block 0 gives the Poly1305 key and its stream from block
// 1 on encrypts the rest; the 16-byte tag covers the encrypted length and body.
class Chacha20Poly1305Cipher final : public PacketCipher {
 public:
  explicit Chacha20Poly1305Cipher(ByteView key64);

  std::size_t blockSize() const override { return 8; }
  std::size_t tagSize() const override { return 16; }
  bool lengthIsAad() const override { return true; }
  std::uint32_t packetLength(std::uint32_t sequence, ByteView first4) override;
  void seal(std::uint32_t sequence, MutableByteView packet) override;
  bool open(std::uint32_t sequence, MutableByteView packet) override;

 private:
  crypto::SecretBytes _mainKey;
  crypto::SecretBytes _headerKey;
};

}  // namespace korvel::ssh
