#include "lib/netstack/checksum/checksum.h"

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

namespace korvel::netstack {
namespace {

using testing::hexBytes;
using testing::ip;
using testing::pattern;

// The folded sums of known byte strings.
struct SumCase {
  const char* name;
  std::vector<std::byte> bytes;
  std::uint16_t sum;
};

TEST(Checksum, KnownSums) {
  const SumCase cases[] = {
      // RFC 1071 section 3's worked example.
      {"rfc1071", hexBytes({0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}), 0xddf2},
      {"empty", {}, 0x0000},
      {"one byte is the high half", hexBytes({0xab}), 0xab00},
      {"odd length", hexBytes({0x12, 0x34, 0x56}), 0x1234 + 0x5600},
      {"carry folds back", hexBytes({0xff, 0xff, 0x00, 0x01}), 0x0001},
      {"all ones stays all ones", hexBytes({0xff, 0xff, 0xff, 0xff}), 0xffff},
  };
  for (const auto& c : cases) {
    Checksum sum;
    sum.add(c.bytes);
    EXPECT_EQ(sum.sum(), c.sum) << c.name;
    EXPECT_EQ(sum.finish(), static_cast<std::uint16_t>(~c.sum)) << c.name;
  }
}

TEST(Checksum, KnownIpv4HeaderVector) {
  // A captured header whose checksum field (bytes 10-11) is 0xb861.
  auto header = hexBytes({0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11, 0x00, 0x00, 0xc0, 0xa8, 0x00,
                          0x01, 0xc0, 0xa8, 0x00, 0xc7});
  EXPECT_EQ(internetChecksum(header), 0xb861);
  header[10] = std::byte{0xb8};
  header[11] = std::byte{0x61};
  EXPECT_EQ(internetChecksum(header), 0);
}

TEST(Checksum, PiecesOfAnySizeSumLikeTheWhole) {
  // Odd split points are the case that goes wrong when a piece is summed on its own.
  for (std::size_t size : {0u, 1u, 2u, 7u, 8u, 61u, 1500u}) {
    const auto data = pattern(size, static_cast<unsigned>(size));
    Checksum whole;
    whole.add(data);
    for (std::size_t cut = 0; cut <= size; cut += (size > 64 ? 37 : 1)) {
      for (std::size_t cut2 = cut; cut2 <= size; cut2 += (size > 64 ? 101 : 1)) {
        Checksum pieces;
        pieces.add(std::span(data).first(cut));
        pieces.add(std::span(data).subspan(cut, cut2 - cut));
        pieces.add(std::span(data).subspan(cut2));
        ASSERT_EQ(pieces.sum(), whole.sum()) << size << " cut at " << cut << "," << cut2;
      }
    }
  }
}

// RFC 1071's sum as written there: 16-bit big-endian words, one at a time.
std::uint16_t plainSum(std::span<const std::byte> bytes) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const std::uint64_t high = static_cast<std::uint8_t>(bytes[i]);
    const std::uint64_t low = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0;
    sum += (high << 8) | low;
  }
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(sum);
}

TEST(Checksum, WideSumAgreesWithTheWordByWordSumAtEveryLengthAndAlignment) {
  // The sum runs over wide words with tails of every size; any start address.
  const auto data = pattern(70000, 3);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 80; ++n) lengths.push_back(n);
  for (std::size_t n : {1459u, 1460u, 1500u, 9001u, 65535u, 65536u}) lengths.push_back(n);
  for (std::size_t start = 0; start < 8; ++start) {
    for (std::size_t n : lengths) {
      const auto piece = std::span(data).subspan(start, n);
      Checksum sum;
      sum.add(piece);
      ASSERT_EQ(sum.sum(), plainSum(piece)) << "start " << start << " length " << n;
    }
  }
  // Bytes of all ones, where every carry folds back.
  const std::vector<std::byte> ones(4099, std::byte{0xff});
  Checksum sum;
  sum.add(ones);
  EXPECT_EQ(sum.sum(), plainSum(ones));
}

TEST(Checksum, APieceSummedOnItsOwnAddsLikeItsBytes) {
  // addPiece(sum of a piece, its length) continues a running sum as add(piece) would,
  // after an even or an odd number of bytes, for pieces of even and odd length.
  const auto data = pattern(400, 9);
  for (std::size_t before : {0u, 1u, 2u, 3u, 20u, 21u}) {
    for (std::size_t length : {0u, 1u, 2u, 99u, 100u, 257u}) {
      const auto prefix = std::span(data).first(before);
      const auto piece = std::span(data).subspan(before, length);
      const auto after = std::span(data).subspan(before + length, 5);
      Checksum whole;
      whole.add(prefix);
      whole.add(piece);
      whole.add(after);
      Checksum own;
      own.add(piece);
      Checksum joined;
      joined.add(prefix);
      joined.addPiece(own.sum(), length);
      joined.add(after);
      ASSERT_EQ(joined.sum(), whole.sum()) << before << " then " << length;
    }
  }
}

TEST(Checksum, WordsAfterAnOddPieceLandSwapped) {
  // addU16 after an odd piece must equal adding the same two bytes.
  Checksum words;
  words.add(hexBytes({0x01}));
  words.addU16(0x2345);
  Checksum bytes;
  bytes.add(hexBytes({0x01, 0x23, 0x45}));
  EXPECT_EQ(words.sum(), bytes.sum());
}

TEST(Checksum, PseudoHeaderKnownUdpVector) {
  // 192.0.2.1:1234 -> 198.51.100.2:53, payload "abc": computed by hand from RFC 768.
  // Pseudo-header words: c000 0201 c633 6402 0011 000b; header: 04d2 0035 000b 0000;
  // data: 6162 6300. Folded sum 0xb5c8, complemented 0x4a37.
  const auto datagram = hexBytes({0x04, 0xd2, 0x00, 0x35, 0x00, 0x0b, 0x00, 0x00, 'a', 'b', 'c'});
  EXPECT_EQ(transportChecksum(ip("192.0.2.1"), ip("198.51.100.2"), kProtocolUdp, datagram), 0x4a37);
}

TEST(Checksum, TransportChecksumVerifiesForBothVersions) {
  struct Case {
    const char* source;
    const char* destination;
    std::size_t length;
  };
  const Case cases[] = {
      {"10.0.0.1", "203.0.113.9", 0},    {"10.0.0.1", "203.0.113.9", 13},
      {"2001:db8::1", "2001:db8::2", 1}, {"2001:db8::1", "fd00::9", 1024},
  };
  for (const auto& c : cases) {
    auto segment = pattern(c.length + 8);
    segment[6] = segment[7] = std::byte{0};
    const auto value = transportChecksum(ip(c.source), ip(c.destination), kProtocolTcp, segment);
    store16(segment, 6, value);
    EXPECT_TRUE(transportChecksumValid(ip(c.source), ip(c.destination), kProtocolTcp, segment)) << c.source;
    // The pseudo-header counts: other addresses or another protocol fail.
    EXPECT_FALSE(transportChecksumValid(ip(c.destination), ip(c.destination), kProtocolTcp, segment));
    EXPECT_FALSE(transportChecksumValid(ip(c.source), ip(c.destination), kProtocolUdp, segment));
  }
}

}  // namespace
}  // namespace korvel::netstack
