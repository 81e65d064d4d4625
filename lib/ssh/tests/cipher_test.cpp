/*
 * Checks the SSH packet ciphers by sealing and opening packets in place. A packet is a 4-byte
 * length, the body and room for the tag; a second cipher object built from the same key and IV
 * reads the length and then opens what the first one sealed. AES-GCM objects count their packets,
 * so a sealer and its opener must start together and see the same packets in the same order. Fixed
 * outputs pin the wire bytes, and the parameterised tests repeat their checks for each listed
 * cipher.
 */
#include "lib/ssh/cipher.h"

#include "lib/ssh/algorithms.h"
#include "lib/ssh/tests/test_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::ssh {
namespace {

using testing::hex;
using testing::sequenceBytes;
using crypto::Bytes;

// A plain packet: the 4-byte length, `bodySize` bytes of `fill`, and room for the tag.
Bytes plainPacket(std::size_t bodySize, std::uint8_t fill, std::size_t tagSize) {
  // Only the low 16 bits of the size are written, big-endian, so a body must stay below 65536
  // bytes: 300 gives 0, 0, 1, 44. The tag is not counted.
  Bytes packet{0, 0, static_cast<std::uint8_t>(bodySize >> 8), static_cast<std::uint8_t>(bodySize)};
  packet.insert(packet.end(), bodySize, fill);
  packet.insert(packet.end(), tagSize, 0);
  return packet;
}

// Expected outputs computed independently (Python "cryptography": AESGCM, and ChaCha20
// with the 64-bit counter and nonce layout plus Poly1305) from the construction the
// OpenSSH protocol notes describe; there are no published vectors for these SSH forms.
struct VectorCase {
  std::string_view cipher;
  Bytes key;
  Bytes iv;
  std::uint32_t sequence;
  std::size_t bodySize;
  std::uint8_t fill;
  // Hex of the whole sealed packet. The first case has 4 + 16 + 16 = 36 bytes, or 72 digits, and
  // its length stays readable as 00000010; the ChaCha20 cases start with an encrypted length.
  std::string_view wire;
};

TEST(CipherTest, SealsAsTheIndependentComputationDoes) {
  const VectorCase cases[] = {
      {alg::kAes128Gcm, sequenceBytes(16), sequenceBytes(12, 0xa0), 0, 16, 0x11,
       "00000010bb9729aa6f98221b9b69a4115703a1717262319e55237461356a3e7b3901be25"},
      {alg::kChacha20Poly1305, sequenceBytes(64), {}, 7, 24, 0x33,
       "a39afcb21b7526707db0196d5f5e88c3e4bce01f078103054dd00eb0b85f723ed425285366a9c9a2595967cc"},
      {alg::kChacha20Poly1305, sequenceBytes(64), {}, 0, 8, 0x44,
       "94450e515cfc0675e9a2e2957d7063fc11a24e951f24b60904af4007"},
  };
  for (const auto& c : cases) {
    auto sealer = makeCipher(c.cipher, c.key, c.iv);
    Bytes packet = plainPacket(c.bodySize, c.fill, sealer->tagSize());
    sealer->seal(c.sequence, packet);
    EXPECT_EQ(packet, hex(c.wire)) << c.cipher << " seq " << c.sequence;

    auto opener = makeCipher(c.cipher, c.key, c.iv);
    // Asked while the packet is still sealed, since a receiver needs the length to know how much
    // to read before it can check the tag.
    EXPECT_EQ(opener->packetLength(c.sequence, ByteView(packet).first(4)), c.bodySize) << c.cipher;
    ASSERT_TRUE(opener->open(c.sequence, packet)) << c.cipher;
    const Bytes plain = plainPacket(c.bodySize, c.fill, 0);
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(plain.size())), plain) << c.cipher;
  }
}

TEST(CipherTest, GcmCountsPacketsInTheNonceNotSequenceNumbers) {
  auto sealer = makeCipher(alg::kAes128Gcm, sequenceBytes(16), sequenceBytes(12, 0xa0));
  Bytes first = plainPacket(16, 0x11, 16);
  Bytes second = plainPacket(32, 0x22, 16);
  sealer->seal(0, first);
  sealer->seal(0, second);  // the sequence number plays no part
  EXPECT_EQ(second, hex("00000020deab63674ec30ec2de955a924ecba5da54565101dfd91fc2efb7f3713348736beb4f3643ba8fcf690f07"
                        "5287faa29d56"));
}

TEST(CipherTest, GcmInvocationCounterWrapsWithinItsEightBytes) {
  Bytes iv = sequenceBytes(12, 0xa0);
  // The counter starts at its highest value, so the second seal uses the wrapped one. A carry into
  // the four leading bytes would change the nonce and with it the expected output.
  std::fill(iv.begin() + 4, iv.end(), 0xff);
  auto sealer = makeCipher(alg::kAes128Gcm, sequenceBytes(16), iv);
  Bytes first = plainPacket(16, 0x11, 16);
  sealer->seal(0, first);
  Bytes second = plainPacket(16, 0x11, 16);
  sealer->seal(1, second);
  EXPECT_EQ(second, hex("000000109b4cdf8c569e257e42d73b3260db6ab1b3bf2aa2767ec883701bdc0bfea6e3cf"));
}

class EveryCipherTest : public ::testing::TestWithParam<std::string_view> {
 protected:
  // Each call uses the same key and IV, so two results fit each other as sealer and opener.
  std::unique_ptr<PacketCipher> make() {
    const CipherSpec* spec = findCipher(GetParam());
    return makeCipher(GetParam(), sequenceBytes(spec->keySize, 3), sequenceBytes(spec->ivSize, 9));
  }
};

TEST_P(EveryCipherTest, RoundTripsManyPacketsWithTheirSequenceNumbers) {
  auto sealer = make();
  auto opener = make();
  for (std::uint32_t seq = 0; seq < 20; ++seq) {
    const std::size_t body = sealer->blockSize() * (1 + seq % 5);
    const Bytes plain = plainPacket(body, static_cast<std::uint8_t>(seq), sealer->tagSize());
    Bytes packet = plain;
    sealer->seal(seq, packet);
    EXPECT_NE(Bytes(packet.begin() + 4, packet.end() - 16), Bytes(plain.begin() + 4, plain.end() - 16));
    EXPECT_EQ(opener->packetLength(seq, ByteView(packet).first(4)), body);
    ASSERT_TRUE(opener->open(seq, packet)) << "packet " << seq;
    EXPECT_EQ(Bytes(packet.begin(), packet.end() - 16), Bytes(plain.begin(), plain.end() - 16));
  }
}

TEST_P(EveryCipherTest, RefusesATamperedPacketAnywhere) {
  const std::size_t body = 32;
  // With a 32-byte body these are the first and last length bytes, two body bytes, and the first
  // and last tag bytes, at 36 and 51. packetLength() is not called, so open() itself has to notice
  // a changed length.
  for (std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{20}, 4 + body, 4 + body + 15}) {
    auto sealer = make();
    auto opener = make();
    Bytes packet = plainPacket(body, 0x5a, sealer->tagSize());
    sealer->seal(5, packet);
    packet[at] ^= 0x01;
    EXPECT_FALSE(opener->open(5, packet)) << GetParam() << " byte " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, EveryCipherTest,
                         ::testing::Values(alg::kAes128Gcm, alg::kAes256Gcm, alg::kChacha20Poly1305),
                         [](const auto& info) {
                           std::string name(info.param.substr(0, info.param.find('@')));
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// ChaCha20's nonce is the sequence number (AES-GCM binds its own packet counter instead).
TEST(CipherTest, ChachaRefusesAPacketOpenedUnderAnotherSequenceNumber) {
  auto sealer = makeCipher(alg::kChacha20Poly1305, sequenceBytes(64), {});
  auto opener = makeCipher(alg::kChacha20Poly1305, sequenceBytes(64), {});
  Bytes packet = plainPacket(16, 1, sealer->tagSize());
  sealer->seal(4, packet);
  // The wrong number is tried first on the same buffer, so the refusal must leave the sealed bytes
  // unchanged or the next open would fail.
  EXPECT_FALSE(opener->open(5, packet));
  EXPECT_TRUE(opener->open(4, packet));
}

TEST(CipherTest, FactoryRefusesUnknownNamesAndWrongSizes) {
  EXPECT_EQ(findCipher("aes128-ctr"), nullptr);
  EXPECT_THROW(makeCipher(alg::kAes128Gcm, sequenceBytes(32), sequenceBytes(12)), std::invalid_argument);
  EXPECT_THROW(makeCipher(alg::kChacha20Poly1305, sequenceBytes(32), {}), std::invalid_argument);
}

}  // namespace
}  // namespace korvel::ssh
