#pragma once

#include "lib/crypto/bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::MutableByteView;

// The protection of one direction of the binary packet protocol: the AEAD ciphers, or
// none before the first NEWKEYS. A packet on the wire is
//   packet_length (4) | padding_length (1) | payload | padding | tag (tagSize())
// and the cipher works on it in place. Destroying a cipher wipes its keys.
class PacketCipher {
 public:
  virtual ~PacketCipher() = default;

  // The padding unit: (padded part) % blockSize() == 0, where the padded part is the
  // packet without its tag, minus the length field when lengthIsAad().
  virtual std::size_t blockSize() const = 0;
  virtual std::size_t tagSize() const = 0;
  // True when the four length bytes are authenticated but outside the padded part (the
  // AEAD ciphers), false for none, where they count into the padding.
  virtual bool lengthIsAad() const = 0;

  // The packet_length of a packet from its first four bytes as received (the ChaCha20
  // cipher decrypts them; the others read them as they are). Unauthenticated until open().
  virtual std::uint32_t packetLength(std::uint32_t sequence, ByteView first4) = 0;
  // `packet` holds the packet in plain text with tagSize() bytes left at its end;
  // encrypts it and writes the tag there.
  virtual void seal(std::uint32_t sequence, MutableByteView packet) = 0;
  // `packet` holds a whole packet as received, tag included; checks the tag in constant
  // time and decrypts it in place. False (and nothing to trust) when the tag is wrong.
  virtual bool open(std::uint32_t sequence, MutableByteView packet) = 0;
  // Opening elsewhere: true for a cipher whose packet lengths travel in clear and that
  // makes copyState(), a second cipher of the same keys and state for opening the packets
  // that follow on another thread; skip() steps this one past the packets such a copy
  // opened.
  virtual bool opensElsewhere() const { return false; }
  virtual std::unique_ptr<PacketCipher> copyState() const { return nullptr; }
  virtual void skip(std::size_t packets) { (void)packets; }
};

// Key and IV sizes an algorithm takes from the key derivation.
struct CipherSpec {
  std::string_view name;
  std::size_t keySize;
  std::size_t ivSize;
};

// nullptr for an algorithm this transport does not implement.
const CipherSpec* findCipher(std::string_view name);
// The cipher named, with exactly the key and IV sizes of its CipherSpec (throws
// std::invalid_argument otherwise: a programming fault).
std::unique_ptr<PacketCipher> makeCipher(std::string_view name, ByteView key, ByteView iv);
// No protection: what both directions use until the first NEWKEYS.
std::unique_ptr<PacketCipher> makeNoneCipher();

}  // namespace korvel::ssh
