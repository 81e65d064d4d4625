/*
 * Checks the packet layer by sealing payloads with a PacketSealer and opening the bytes with a
 * PacketOpener, without a cipher, under ChaCha20-Poly1305 and under AES-256-GCM. Sealer and opener
 * hold separate cipher state and sequence counts, which agree only while both handle the same
 * packets in the same order. Bad framing is built by hand, since the sealer would not produce it.
 * The refusal tests look at the error kind and, where it matters, that nothing was written,
 * consumed or counted.
 */
#include "lib/ssh/packet.h"

#include "lib/ssh/algorithms.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/tests/test_bytes.h"
#include "lib/ssh/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvel::ssh {
namespace {

using testing::hex;
using testing::sequenceBytes;

// Both factories build a new cipher from fixed bytes on each call, so two ends made from the same
// one share keys but no state. ChaCha20-Poly1305 gets 64 bytes of key and no IV, as its nonce
// comes from the packet sequence number; GCM gets a 32-byte key and a 12-byte IV.
std::unique_ptr<PacketCipher> chacha() { return makeCipher(alg::kChacha20Poly1305, sequenceBytes(64, 1), {}); }
std::unique_ptr<PacketCipher> gcm() { return makeCipher(alg::kAes256Gcm, sequenceBytes(32, 1), sequenceBytes(12)); }

// Seals payloads with one sealer and opens them with one opener, both under `make`.
struct Link {
  PacketSealer sealer{kMinPacketSize};
  PacketOpener opener{kMinPacketSize};
  // With a null make neither end gets a cipher, and packets travel in the clear.
  explicit Link(std::unique_ptr<PacketCipher> (*make)() = nullptr) {
    if (make) {
      sealer.setCipher(make());
      opener.setCipher(make());
    }
  }
};

TEST(PacketTest, FramesPayloadsOfEverySizeUnderEachCipher) {
  // The cast gives the null entry the same pointer type as the two functions; a bare nullptr would
  // keep the list from having one element type.
  for (auto* make : {static_cast<std::unique_ptr<PacketCipher> (*)()>(nullptr), &chacha, &gcm}) {
    Link link(make);
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                             std::size_t{1000}, link.sealer.maxPayloadSize()}) {
      // The second argument varies the contents with the size, cut to a byte: 1000 becomes 232.
      const Bytes payload = sequenceBytes(size, static_cast<std::uint8_t>(size));
      Bytes wire;
      ASSERT_FALSE(link.sealer.seal(payload, wire));
      auto step = link.opener.next(wire);
      ASSERT_FALSE(step.error) << step.error;
      EXPECT_EQ(step.consumed, wire.size());
      EXPECT_EQ(Bytes(step.payload.begin(), step.payload.end()), payload) << size;
    }
    // The link is new for each cipher and the loop above sends seven sizes, so a count starting at
    // 0 ends at 7 on both sides.
    EXPECT_EQ(link.sealer.sequence(), 7u);
    EXPECT_EQ(link.opener.sequence(), 7u);
    EXPECT_EQ(link.sealer.counters().packets, 7u);
  }
}

// A body handed over in parts is laid out as the joined body would be: the same packets,
// byte for byte once sealed, whatever the parts' sizes and however many are empty.
TEST(PacketTest, ABodyInPartsSealsToTheSameBytesAsTheJoinedBody) {
  struct Case {
    const char* name;
    // Lengths of the pieces, cut one after another from the joined body: {0, 16, 0, 0, 7, 0} gives
    // 23 bytes in two real pieces. The sum must be at least 5, because the test also sends the
    // first 5 and last 3 bytes on their own; "single bytes" is exactly 5.
    std::vector<std::size_t> parts;
  };
  const std::vector<Case> cases = {
      {"one part", {1000}},
      {"header and payload", {16, 16384}},
      {"empty parts between", {0, 16, 0, 0, 7, 0}},
      {"single bytes", {1, 1, 1, 1, 1}},
      {"odd sizes over a block", {3, 15, 17, 33}},
      {"many frames", {16, 8, 16, 2, 16, 4096, 16, 0, 16, 12000}},
  };
  for (auto* make : {static_cast<std::unique_ptr<PacketCipher> (*)()>(nullptr), &chacha, &gcm}) {
    for (const Case& c : cases) {
      std::size_t total = 0;
      for (std::size_t size : c.parts) total += size;
      const Bytes joined = sequenceBytes(total, 7);
      std::vector<ByteView> parts;
      std::size_t at = 0;
      for (std::size_t size : c.parts) {
        // The parts are views into joined, which must therefore outlive them and stay unchanged.
        parts.push_back(ByteView(joined).subspan(at, size));
        at += size;
      }
      const Bytes head = {94, 0, 0, 0, 3, 0, 0, 0, 9};
      // Two links with equal keys but their own counters: both must append the same packets in the
      // same order, or the sealed bytes would differ for reasons unrelated to the parts.
      Link whole(make), gathered(make);
      OutputBuffer wholeOut, gatheredOut;
      // A packet before and after, so the parts are laid out between others.
      for (Link* link : {&whole, &gathered}) {
        OutputBuffer& out = link == &whole ? wholeOut : gatheredOut;
        ASSERT_FALSE(link->sealer.append(head, ByteView(joined).first(5), out));
      }
      ASSERT_FALSE(whole.sealer.append(head, ByteView(joined), wholeOut));
      ASSERT_FALSE(gathered.sealer.appendParts(head, parts, gatheredOut));
      for (Link* link : {&whole, &gathered}) {
        OutputBuffer& out = link == &whole ? wholeOut : gatheredOut;
        ASSERT_FALSE(link->sealer.append(head, ByteView(joined).last(3), out));
        link->sealer.sealPending(out);
      }
      ASSERT_EQ(gatheredOut.size(), wholeOut.size()) << c.name;
      // The comparison has to come before the opening below, which is given a mutable view of
      // these same bytes. Being byte for byte, it also requires equal padding.
      EXPECT_TRUE(std::equal(gatheredOut.data(), gatheredOut.data() + gatheredOut.size(), wholeOut.data())) << c.name;
      // And the peer opens it to the joined payload.
      MutableByteView wire(gatheredOut.data(), gatheredOut.size());
      const auto first = gathered.opener.next(wire);
      ASSERT_FALSE(first.error) << c.name;
      // The packets are opened in the order they were sealed, since the opener's sequence number
      // must match; consumed gives the offset where the second one starts.
      const auto second = gathered.opener.next(wire.subspan(first.consumed));
      ASSERT_FALSE(second.error) << c.name;
      Bytes payload(second.payload.begin(), second.payload.end());
      EXPECT_EQ(payload, [&] {
        Bytes expected = head;
        expected.insert(expected.end(), joined.begin(), joined.end());
        return expected;
      }()) << c.name;
    }
  }
}

// A body in parts is checked against the packet limit by its joined size.
TEST(PacketTest, ABodyInPartsIsRefusedByItsWholeSize) {
  PacketSealer sealer(kMinPacketSize);
  OutputBuffer out;
  // Each half fits by itself, but two of them pass the limit: for an even maximum m they add up to
  // m + 2, for an odd one to m + 1.
  const Bytes half = sequenceBytes(sealer.maxPayloadSize() / 2 + 1);
  const ByteView parts[] = {half, half};
  EXPECT_TRUE(isSsh(sealer.appendParts({}, parts, out), SshErrorKind::packetTooLarge));
  EXPECT_EQ(out.size(), 0u);
  EXPECT_EQ(sealer.sequence(), 0u);
  // Two empty parts and an empty head still make an empty payload, which is refused with the same
  // kind as one that is too large.
  const ByteView empty[] = {ByteView(), ByteView()};
  EXPECT_TRUE(isSsh(sealer.appendParts({}, empty, out), SshErrorKind::packetTooLarge));
}

TEST(PacketTest, PaddingReachesTheBlockAndAtLeastFourBytes) {
  PacketSealer sealer(kMinPacketSize);
  for (std::size_t size = 1; size < 40; ++size) {
    Bytes wire;
    ASSERT_FALSE(sealer.seal(sequenceBytes(size), wire));
    EXPECT_EQ(wire.size() % 8, 0u) << size;  // none: the length field counts
    // Byte 4, after the length field, is the padding length, readable because no cipher is set
    // yet. A 1-byte payload has 4 + 1 + 1 bytes before padding and needs 10 to reach 16; 2 would
    // reach 8 but is below the minimum of four. A 7-byte payload needs exactly 4.
    EXPECT_GE(wire[4], 4) << size;
    EXPECT_LT(wire[4], 4 + 8) << size;
  }
  sealer.setCipher(gcm());
  for (std::size_t size = 1; size < 40; ++size) {
    Bytes wire;
    ASSERT_FALSE(sealer.seal(sequenceBytes(size), wire));
    // For a 1-byte payload the encrypted part is 1 + 1 + 14 = 16 bytes, and the wire holds 36 with
    // the 4-byte length and 16-byte tag.
    EXPECT_EQ((wire.size() - 4 - 16) % 16, 0u) << size;  // AEAD: length and tag outside
  }
}

TEST(PacketTest, ATruncatedPacketAsksForTheRestAndConsumesNothing) {
  Link link(&chacha);
  Bytes wire;
  ASSERT_FALSE(link.sealer.seal(sequenceBytes(100), wire));
  PacketOpener::Step step = link.opener.next(MutableByteView(wire).first(2));
  // Two bytes can't give the length, so the opener first asks for the four bytes of that field;
  // once it has them, it can name the size of the whole packet.
  EXPECT_EQ(step.needed, 4u);
  for (std::size_t have : {std::size_t{4}, wire.size() / 2, wire.size() - 1}) {
    // Each attempt works on a copy, because next() takes a mutable view and wire must still be as
    // sealed for the complete open at the end. That open also shows that the short attempts did
    // not move the opener's sequence.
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
  // The length is written big-endian and is independent of bodyBytes, so a packet can claim more
  // than it carries.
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
  // The first two packets carry no body, so they must be refused from the length alone instead of
  // asking for more bytes. With the 4-byte field counted, length 13 makes 17, off the 8-byte
  // block; length 4 makes 8, on the block but too short. Length 12 makes a valid 16, which leaves
  // the padding at fault: 3 is below four, and 11 leaves 12 - 1 - 11 = 0 bytes of payload.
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
  // The last byte belongs to the 16-byte tag, so the ciphertext is intact and a single flipped bit
  // of the tag must be enough for refusal.
  wire.back() ^= 0x80;
  EXPECT_TRUE(isSsh(link.opener.next(wire).error, SshErrorKind::macFailure));
}

TEST(PacketTest, SealRefusesEmptyAndOversizedPayloads) {
  PacketSealer sealer(kMinPacketSize);
  Bytes wire;
  EXPECT_TRUE(isSsh(sealer.seal({}, wire), SshErrorKind::packetTooLarge));
  EXPECT_TRUE(isSsh(sealer.seal(Bytes(sealer.maxPayloadSize() + 1), wire), SshErrorKind::packetTooLarge));
  EXPECT_TRUE(wire.empty());
  // A refused payload must not use up a sequence number: the peer never sees that packet, and the
  // two counts would drift apart.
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
  // Both counts stand at 3 here. Resetting the two together keeps them equal, so the next packet
  // opens under number 0 and leaves both at 1.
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
  // A wiped sealer must return an error and not fall back to framing without a cipher, which would
  // send the payload in the clear.
  EXPECT_TRUE(link.sealer.seal(sequenceBytes(10), wire));
  Bytes junk(64);
  EXPECT_TRUE(link.opener.next(junk).error);
}

}  // namespace
}  // namespace korvel::ssh
