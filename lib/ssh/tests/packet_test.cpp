#include "lib/ssh/packet.h"

#include "lib/ssh/algorithms.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/test_bytes.h"
#include "lib/ssh/transport.h"

#include <gtest/gtest.h>

namespace korvel::ssh {
namespace {

using testing::hex;
using testing::sequenceBytes;

std::unique_ptr<PacketCipher> chacha() { return makeCipher(alg::kChacha20Poly1305, sequenceBytes(64, 1), {}); }
std::unique_ptr<PacketCipher> gcm() { return makeCipher(alg::kAes256Gcm, sequenceBytes(32, 1), sequenceBytes(12)); }

// Seals payloads with one sealer and opens them with one opener, both under `make`.
struct Link {
  PacketSealer sealer{kMinPacketSize};
  PacketOpener opener{kMinPacketSize};
  explicit Link(std::unique_ptr<PacketCipher> (*make)() = nullptr) {
    if (make) {
      sealer.setCipher(make());
      opener.setCipher(make());
    }
  }
};

TEST(PacketTest, FramesPayloadsOfEverySizeUnderEachCipher) {
  for (auto* make : {static_cast<std::unique_ptr<PacketCipher> (*)()>(nullptr), &chacha, &gcm}) {
    Link link(make);
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                             std::size_t{1000}, link.sealer.maxPayloadSize()}) {
      const Bytes payload = sequenceBytes(size, static_cast<std::uint8_t>(size));
      Bytes wire;
      ASSERT_FALSE(link.sealer.seal(payload, wire));
      auto step = link.opener.next(wire);
      ASSERT_FALSE(step.error) << step.error;
      EXPECT_EQ(step.consumed, wire.size());
      EXPECT_EQ(Bytes(step.payload.begin(), step.payload.end()), payload) << size;
    }
    EXPECT_EQ(link.sealer.sequence(), 7u);
    EXPECT_EQ(link.opener.sequence(), 7u);
    EXPECT_EQ(link.sealer.counters().packets, 7u);
  }
}

TEST(PacketTest, PaddingReachesTheBlockAndAtLeastFourBytes) {
  PacketSealer sealer(kMinPacketSize);
  for (std::size_t size = 1; size < 40; ++size) {
    Bytes wire;
    ASSERT_FALSE(sealer.seal(sequenceBytes(size), wire));
    EXPECT_EQ(wire.size() % 8, 0u) << size;  // none: the length field counts
    EXPECT_GE(wire[4], 4) << size;
    EXPECT_LT(wire[4], 4 + 8) << size;
  }
  sealer.setCipher(gcm());
  for (std::size_t size = 1; size < 40; ++size) {
    Bytes wire;
    ASSERT_FALSE(sealer.seal(sequenceBytes(size), wire));
    EXPECT_EQ((wire.size() - 4 - 16) % 16, 0u) << size;  // AEAD: length and tag outside
  }
}

TEST(PacketTest, ATruncatedPacketAsksForTheRestAndConsumesNothing) {
  Link link(&chacha);
  Bytes wire;
  ASSERT_FALSE(link.sealer.seal(sequenceBytes(100), wire));
  PacketOpener::Step step = link.opener.next(MutableByteView(wire).first(2));
  EXPECT_EQ(step.needed, 4u);
  for (std::size_t have : {std::size_t{4}, wire.size() / 2, wire.size() - 1}) {
    Bytes part(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(have));
    step = link.opener.next(part);
    EXPECT_FALSE(step.error);
    EXPECT_EQ(step.consumed, 0u);
    EXPECT_EQ(step.needed, wire.size()) << have;
  }
  step = link.opener.next(wire);
  EXPECT_EQ(step.consumed, wire.size());
  EXPECT_EQ(step.payload.size(), 100u);
}

// Hand-made packets without a cipher: length, padding length, payload, padding.
Bytes rawPacket(std::uint32_t length, std::uint8_t padding, std::size_t bodyBytes) {
  Bytes wire{static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
             static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), padding};
  wire.insert(wire.end(), bodyBytes, 0x5e);
  return wire;
}

struct FramingRefusal {
  const char* name;
  Bytes wire;
  SshErrorKind kind;
};

TEST(PacketTest, RefusesBadFramingBeforeUsingIt) {
  const FramingRefusal cases[] = {
      {"length over the limit", rawPacket(kMinPacketSize, 4, 0), SshErrorKind::packetTooLarge},
      {"length of 4 GiB", rawPacket(0xfffffff4, 4, 0), SshErrorKind::packetTooLarge},
      {"length off the block", rawPacket(13, 4, 12), SshErrorKind::badPadding},
      {"length too short", rawPacket(4, 4, 3), SshErrorKind::badPadding},
      {"padding below four", rawPacket(12, 3, 11), SshErrorKind::badPadding},
      {"padding eats the payload", rawPacket(12, 11, 11), SshErrorKind::badPadding},
  };
  for (const auto& c : cases) {
    PacketOpener opener(kMinPacketSize);
    Bytes wire = c.wire;
    auto step = opener.next(wire);
    EXPECT_TRUE(isSsh(step.error, c.kind)) << c.name << ": " << step.error;
    EXPECT_EQ(step.consumed, 0u) << c.name;
  }
}

TEST(PacketTest, RefusesATamperedTag) {
  Link link(&gcm);
  Bytes wire;
  ASSERT_FALSE(link.sealer.seal(sequenceBytes(50), wire));
  wire.back() ^= 0x80;
  EXPECT_TRUE(isSsh(link.opener.next(wire).error, SshErrorKind::macFailure));
}

TEST(PacketTest, SealRefusesEmptyAndOversizedPayloads) {
  PacketSealer sealer(kMinPacketSize);
  Bytes wire;
  EXPECT_TRUE(isSsh(sealer.seal({}, wire), SshErrorKind::packetTooLarge));
  EXPECT_TRUE(isSsh(sealer.seal(Bytes(sealer.maxPayloadSize() + 1), wire), SshErrorKind::packetTooLarge));
  EXPECT_TRUE(wire.empty());
  EXPECT_EQ(sealer.sequence(), 0u);
  EXPECT_GE(sealer.maxPayloadSize(), 32768u + 100);  // a full channel data packet fits
}

TEST(PacketTest, SequenceResetMustHappenOnBothSides) {
  Link link(&chacha);
  for (int i = 0; i < 3; ++i) {
    Bytes wire;
    ASSERT_FALSE(link.sealer.seal(sequenceBytes(10), wire));
    ASSERT_FALSE(link.opener.next(wire).error);
  }
  link.sealer.resetSequence();
  link.opener.resetSequence();
  Bytes wire;
  ASSERT_FALSE(link.sealer.seal(sequenceBytes(10), wire));
  EXPECT_FALSE(link.opener.next(wire).error);

  // One side alone resetting desynchronises the ChaCha20 nonces: refused.
  link.sealer.resetSequence();
  wire.clear();
  ASSERT_FALSE(link.sealer.seal(sequenceBytes(10), wire));
  EXPECT_TRUE(link.opener.next(wire).error);
}

TEST(PacketTest, WipedDirectionsRefuseToWork) {
  Link link(&chacha);
  link.sealer.wipe();
  link.opener.wipe();
  Bytes wire;
  EXPECT_TRUE(link.sealer.seal(sequenceBytes(10), wire));
  Bytes junk(64);
  EXPECT_TRUE(link.opener.next(junk).error);
}

}  // namespace
}  // namespace korvel::ssh
