#include "lib/netstack/ip/reassembler.h"

#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvel::netstack {
namespace {

using namespace std::chrono_literals;
using testing::ip;
using testing::pattern;
using Kind = Reassembler::Outcome::Kind;

// One fragment of a datagram whose payload is `whole`: bytes [offset, offset+size).
struct Piece {
  std::size_t offset;
  std::size_t size;
  bool more;
  bool corrupt = false;  // the same range with different bytes
};

struct ReassemblyCase {
  const char* name;
  bool allowConsistentOverlap;  // IPv4 yes, IPv6 no
  std::vector<Piece> pieces;
  Kind last;  // outcome of the last piece
  bool completeEarlier = false;  // some piece before the last completed it
};

const FragmentKey kKey{IpAddress::v4(10, 0, 0, 1), IpAddress::v4(203, 0, 113, 9), 77, 17};

class ReassemblerCases : public ::testing::TestWithParam<ReassemblyCase> {};

TEST_P(ReassemblerCases, Outcome) {
  const auto& c = GetParam();
  const auto whole = pattern(64);
  const auto header = pattern(20, 9);
  Reassembler reassembler(ReassemblyOptions{}, c.allowConsistentOverlap, 65515);
  Reassembler::Outcome outcome;
  const time::MonoTime now{std::chrono::hours(1)};
  for (const auto& piece : c.pieces) {
    std::vector<std::byte> data(whole.begin() + static_cast<std::ptrdiff_t>(piece.offset),
                                whole.begin() + static_cast<std::ptrdiff_t>(piece.offset + piece.size));
    if (piece.corrupt) data[0] ^= std::byte{0xff};
    outcome = reassembler.add(kKey, piece.offset, piece.more, ByteView(data), ByteView(header), now);
  }
  EXPECT_EQ(outcome.kind, c.last) << c.name;
  if (c.last == Kind::complete) {
    EXPECT_EQ(outcome.payload, std::vector<std::byte>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(outcome.payload.size())));
    EXPECT_EQ(outcome.payload.size(), 64u);
    EXPECT_EQ(outcome.header, header);
  }
  if (c.last != Kind::incomplete) {
    // Nothing is left behind once a datagram completed or was dropped.
    EXPECT_EQ(reassembler.pendingDatagrams(), 0u) << c.name;
    EXPECT_EQ(reassembler.memoryUsed(), 0u) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReassemblerCases,
    ::testing::Values(
        ReassemblyCase{"in order", true, {{0, 24, true}, {24, 24, true}, {48, 16, false}}, Kind::complete},
        ReassemblyCase{"out of order", true, {{48, 16, false}, {0, 24, true}, {24, 24, true}}, Kind::complete},
        ReassemblyCase{"last first then gap", true, {{48, 16, false}, {0, 24, true}}, Kind::incomplete},
        ReassemblyCase{"exact duplicate ignored", false, {{0, 24, true}, {0, 24, true}, {24, 40, false}},
                       Kind::complete},
        ReassemblyCase{"consistent overlap accepted for IPv4", true, {{0, 32, true}, {24, 40, false}}, Kind::complete},
        ReassemblyCase{"any overlap drops for IPv6", false, {{0, 32, true}, {24, 40, false}}, Kind::dropped},
        ReassemblyCase{"conflicting overlap drops", true, {{0, 32, true}, {24, 40, false, true}}, Kind::dropped},
        ReassemblyCase{"piece inside held data is a duplicate", true, {{0, 48, true}, {8, 16, true}}, Kind::incomplete},
        ReassemblyCase{"two different ends drop", true, {{48, 16, false}, {0, 56, false}}, Kind::dropped},
        ReassemblyCase{"data past the end drops", true, {{8, 8, true}, {0, 8, false}}, Kind::dropped},
        ReassemblyCase{"non-last not a multiple of 8 drops", true, {{0, 20, true}}, Kind::dropped},
        ReassemblyCase{"empty non-last fragment drops", true, {{0, 0, true}}, Kind::dropped}));

TEST(Reassembler, TimesOutAndFreesMemory) {
  ReassemblyOptions options;
  options.timeout = 30s;
  Reassembler reassembler(options, true, 65515);
  const auto data = pattern(16);
  const time::MonoTime start{std::chrono::hours(1)};
  reassembler.add(kKey, 0, true, ByteView(data), ByteView(data), start);
  ASSERT_EQ(reassembler.nextDeadline(), start + 30s);
  EXPECT_EQ(reassembler.expire(start + 29s), 0u);
  EXPECT_EQ(reassembler.expire(start + 30s), 1u);
  EXPECT_EQ(reassembler.pendingDatagrams(), 0u);
  EXPECT_EQ(reassembler.memoryUsed(), 0u);
  EXPECT_EQ(reassembler.counts().timeouts, 1u);
  EXPECT_FALSE(reassembler.nextDeadline());
  // The last fragment alone after the time-out does not complete anything.
  auto late = reassembler.add(kKey, 16, false, ByteView(data), ByteView(data), start + 31s);
  EXPECT_EQ(late.kind, Kind::incomplete);
}

TEST(Reassembler, MemoryBoundEvictsTheOldestAndNeverPassesTheLimit) {
  ReassemblyOptions options;
  options.memoryLimit = 1000;
  Reassembler reassembler(options, true, 65515);
  const auto data = pattern(400);
  const time::MonoTime now{std::chrono::hours(1)};
  for (std::uint32_t id = 0; id < 10; ++id) {
    FragmentKey key = kKey;
    key.identification = id;
    reassembler.add(key, 0, true, ByteView(data), ByteView(data), now);
    EXPECT_LE(reassembler.memoryUsed(), 1000u);
  }
  EXPECT_EQ(reassembler.pendingDatagrams(), 2u);
  EXPECT_EQ(reassembler.counts().memoryDrops, 8u);
  // The newest two survive and still complete.
  FragmentKey newest = kKey;
  newest.identification = 9;
  auto done = reassembler.add(newest, 400, false, ByteView(std::span(data).first(8)), ByteView(data), now);
  EXPECT_EQ(done.kind, Kind::complete);
  // A fragment larger than the whole bound is refused outright.
  const auto huge = pattern(1008);
  FragmentKey other = kKey;
  other.identification = 99;
  EXPECT_EQ(reassembler.add(other, 0, true, ByteView(huge), ByteView(huge), now).kind, Kind::dropped);
  EXPECT_LE(reassembler.memoryUsed(), 1000u);
}

TEST(Reassembler, BoundsTheFragmentCountAndTheDatagramSize) {
  ReassemblyOptions options;
  options.maxFragmentsPerDatagram = 4;
  Reassembler reassembler(options, true, 100);
  const auto eight = pattern(8);
  const time::MonoTime now{std::chrono::hours(1)};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reassembler.add(kKey, i * 16, true, ByteView(eight), ByteView(eight), now).kind, Kind::incomplete);
  }
  EXPECT_EQ(reassembler.add(kKey, 80, true, ByteView(eight), ByteView(eight), now).kind, Kind::dropped);
  // Past the largest payload.
  EXPECT_EQ(reassembler.add(kKey, 96, false, ByteView(eight), ByteView(eight), now).kind, Kind::dropped);
  EXPECT_EQ(reassembler.memoryUsed(), 0u);
}

}  // namespace
}  // namespace korvel::netstack
