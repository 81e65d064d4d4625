#include "lib/netstack/link/segment_offload.h"

#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/netstack/tcp/segment.h"

#include <gtest/gtest.h>

namespace korvel::netstack {
namespace {

using testing::ip;
using testing::pattern;
using testing::tcpSegment;
using testing::udpPacket;


std::size_t ipHeaderOf(const PacketBuffer& p) { return (p.view().u8(0) >> 4) == 6 ? 40 : 20; }

IpAddress sourceOf(const PacketBuffer& p) {
  return ipHeaderOf(p) == 40 ? IpAddress::fromV6Bytes(p.bytes().subspan(8).first<16>())
                             : IpAddress::fromV4Bytes(p.bytes().subspan(12).first<4>());
}
IpAddress destinationOf(const PacketBuffer& p) {
  return ipHeaderOf(p) == 40 ? IpAddress::fromV6Bytes(p.bytes().subspan(24).first<16>())
                             : IpAddress::fromV4Bytes(p.bytes().subspan(16).first<4>());
}

bool checksumValid(const PacketBuffer& p) {
  const std::size_t h = ipHeaderOf(p);
  return transportChecksumValid(sourceOf(p), destinationOf(p), p.view().u8(h == 40 ? 6 : 9), p.bytes().subspan(h));
}

// Leaves the transport checksum of a whole packet open, as an offloading sender does.
PacketOffload openChecksum(PacketBuffer& p, GsoType gso = GsoType::none, std::uint16_t gsoSize = 0) {
  const std::size_t h = ipHeaderOf(p);
  const std::uint8_t protocol = p.view().u8(h == 40 ? 6 : 9);
  const std::size_t field = protocol == kProtocolTcp ? 16 : 6;
  const auto sum = pseudoHeaderChecksum(sourceOf(p), destinationOf(p), protocol,
                                        static_cast<std::uint32_t>(p.size() - h)).sum();
  store16(p.bytes(), h + field, sum);
  return {gso, gsoSize, true, static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(field)};
}

std::vector<std::byte> payloadOf(const PacketBuffer& p) {
  const std::size_t h = ipHeaderOf(p);
  const bool tcp = p.view().u8(h == 40 ? 6 : 9) == kProtocolTcp;
  const std::size_t headers = h + (tcp ? (p.view().u8(h + 12) >> 4) * 4u : 8u);
  return {p.bytes().begin() + static_cast<std::ptrdiff_t>(headers), p.bytes().end()};
}

struct LargeCase {
  const char* name;
  const char* source;
  const char* destination;
  bool tcp;
  GsoType gso;
};

class SegmentLarge : public ::testing::TestWithParam<LargeCase> {};

// A large segment of 3.5 pieces, checksum open: four packets with whole checksums and
// their own lengths, the payload in order; TCP pieces in sequence with PSH|FIN on the
// last only.
TEST_P(SegmentLarge, CutsIntoPiecesOfTheSegmentSizeWithWholeChecksums) {
  const auto& c = GetParam();
  const auto data = pattern(3500, 3);
  PacketBuffer large = c.tcp ? tcpSegment(ip(c.source), ip(c.destination), 7000, data, tcp::flag::ack | tcp::flag::psh | tcp::flag::fin)
                             : udpPacket(ip(c.source), 5000, ip(c.destination), 53, data);
  const PacketOffload facts = openChecksum(large, c.gso, 1000);
  ASSERT_FALSE(checksumValid(large));

  std::vector<PacketBuffer> pieces;
  ASSERT_TRUE(segmentLarge(large.bytes(), facts, pieces));
  ASSERT_EQ(pieces.size(), 4u);
  std::vector<std::byte> joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& p = pieces[i];
    const std::size_t h = ipHeaderOf(p);
    EXPECT_TRUE(checksumValid(p)) << i;
    const auto payload = payloadOf(p);
    EXPECT_EQ(payload.size(), i < 3 ? 1000u : 500u);
    joined.insert(joined.end(), payload.begin(), payload.end());
    if (h == 20) {
      EXPECT_EQ(p.view().u16(2), p.size());
      EXPECT_TRUE(parseIpv4Header(p.view()).has_value()) << "IPv4 header checksum";
    } else {
      EXPECT_EQ(p.view().u16(4) + 40u, p.size());
    }
    if (c.tcp) {
      EXPECT_EQ(p.view().u32(h + 4), 7000u + 1000u * i);
      EXPECT_EQ(p.view().u8(h + 13), i < 3 ? tcp::flag::ack : (tcp::flag::ack | tcp::flag::psh | tcp::flag::fin));
    } else {
      EXPECT_EQ(p.view().u16(h + 4), payload.size() + 8);
    }
  }
  EXPECT_EQ(joined, data);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SegmentLarge,
                         ::testing::Values(LargeCase{"tcp4", "10.0.0.1", "10.0.0.2", true, GsoType::tcpV4},
                                           LargeCase{"tcp6", "fd00::1", "fd00::2", true, GsoType::tcpV6},
                                           LargeCase{"udp4", "10.0.0.1", "10.0.0.2", false, GsoType::udp},
                                           LargeCase{"udp6", "fd00::1", "fd00::2", false, GsoType::udp}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentOffload, CompletesAnOpenChecksumAndRefusesFactsOutsideThePacket) {
  PacketBuffer packet = tcpSegment(ip("10.0.0.1"), ip("10.0.0.2"), 1, pattern(301));
  PacketOffload facts = openChecksum(packet);
  EXPECT_FALSE(checksumValid(packet));
  ASSERT_TRUE(completeChecksum(packet.bytes(), facts));
  EXPECT_TRUE(checksumValid(packet));

  facts.checksumStart = static_cast<std::uint16_t>(packet.size());
  EXPECT_FALSE(completeChecksum(packet.bytes(), facts));
  std::vector<PacketBuffer> out;
  EXPECT_FALSE(segmentLarge(packet.bytes(), {GsoType::udp, 100, false, 0, 0}, out)) << "TCP bytes, UDP facts";
  EXPECT_TRUE(out.empty());
}

TEST(SegmentOffload, ABareAcknowledgmentIsAnAckWithoutPayloadOrOtherControlFlags) {
  using namespace tcp::flag;
  struct Case {
    const char* what;
    PacketBuffer packet;
    bool bare;
  };
  const std::vector<std::byte> none;
  std::vector<Case> cases;
  cases.push_back({"ack over IPv4", tcpSegment(ip("10.0.0.1"), ip("10.0.0.2"), 1, none, ack), true});
  cases.push_back({"ack with PSH over IPv6", tcpSegment(ip("fd00::1"), ip("fd00::2"), 1, none, ack | psh), true});
  cases.push_back({"ack carrying a byte", tcpSegment(ip("10.0.0.1"), ip("10.0.0.2"), 1, pattern(1), ack), false});
  cases.push_back({"SYN-ACK", tcpSegment(ip("10.0.0.1"), ip("10.0.0.2"), 1, none, syn | ack), false});
  cases.push_back({"FIN-ACK", tcpSegment(ip("10.0.0.1"), ip("10.0.0.2"), 1, none, fin | ack), false});
  cases.push_back({"RST-ACK", tcpSegment(ip("fd00::1"), ip("fd00::2"), 1, none, rst | ack), false});
  cases.push_back({"no ACK flag", tcpSegment(ip("10.0.0.1"), ip("10.0.0.2"), 1, none, 0), false});
  cases.push_back({"UDP", udpPacket(ip("10.0.0.1"), 53, ip("10.0.0.2"), 53, none), false});
  for (const auto& c : cases) EXPECT_EQ(isBareAcknowledgment(c.packet.bytes()), c.bare) << c.what;
  // Cut short of its own length: not a packet at all.
  const auto whole = cases.front().packet.bytes();
  EXPECT_FALSE(isBareAcknowledgment(whole.first(whole.size() - 1)));
}

std::vector<std::span<const std::byte>> viewsOf(const std::vector<PacketBuffer>& packets) {
  std::vector<std::span<const std::byte>> views;
  for (const auto& p : packets) views.push_back(p.bytes());
  return views;
}

class LargeSegments : public ::testing::TestWithParam<const char*> {};

// Five segments of one flow back to back (the last short, with PSH) become one large
// segment with the facts a device needs; cut again at its segment size it gives the five
// segments back, byte for byte.
TEST_P(LargeSegments, MergeFlowRunIntoOneSegmentThatCutsBackIntoTheSame) {
  const bool v6 = std::string(GetParam()) == "v6";
  const auto a = ip(v6 ? "fd00::1" : "10.0.0.1"), b = ip(v6 ? "fd00::2" : "10.0.0.2");
  std::vector<PacketBuffer> packets;
  for (std::uint32_t i = 0; i < 5; ++i) {
    packets.push_back(tcpSegment(a, b, 100 + 1200 * i, pattern(i < 4 ? 1200 : 300, i), i < 4 ? tcp::flag::ack : (tcp::flag::ack | tcp::flag::psh)));
  }
  const auto views = viewsOf(packets);
  const auto runs = planLargeSegments(views);
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = runs[0];
  EXPECT_EQ(run.count, 5u);
  const std::size_t h = v6 ? 40 : 20;
  EXPECT_EQ(run.size, h + 20 + 4 * 1200 + 300);
  EXPECT_EQ(run.offload, (PacketOffload{v6 ? GsoType::tcpV6 : GsoType::tcpV4, 1200, true, static_cast<std::uint16_t>(h), 16}));

  PacketBuffer merged = PacketBuffer::zeroed(run.size);
  writeLargeSegment(run, views, merged.bytes());
  EXPECT_EQ(merged.view().u8(h + 13), tcp::flag::ack | tcp::flag::psh);
  PacketBuffer whole = merged.clone();
  ASSERT_TRUE(completeChecksum(whole.bytes(), run.offload));
  EXPECT_TRUE(checksumValid(whole)) << "the open checksum is the pseudo-header's sum";

  std::vector<PacketBuffer> again;
  ASSERT_TRUE(segmentLarge(merged.bytes(), run.offload, again));
  ASSERT_EQ(again.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    // IPv4 identifications (and so header checksums) are the cutter's own; everything
    // else is as sent.
    const std::size_t from = v6 ? 0 : 12;
    EXPECT_EQ(again[i].view().u16(2), packets[i].view().u16(2));
    EXPECT_TRUE(std::equal(again[i].bytes().begin() + from, again[i].bytes().end(),
                           packets[i].bytes().begin() + from, packets[i].bytes().end()))
        << i;
  }

  EXPECT_EQ(mergeLargeSegments(packets), 4u);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].offload(), run.offload);
  EXPECT_TRUE(std::equal(packets[0].bytes().begin(), packets[0].bytes().end(), merged.bytes().begin()));
}

INSTANTIATE_TEST_SUITE_P(Versions, LargeSegments, ::testing::Values("v4", "v6"));

// What ends a run: another flow between, a gap in sequence, another acknowledgment, a
// control flag, a longer piece, a push in the middle.
TEST(LargeSegments, RunsEndWhereThePiecesStopFollowingEachOther) {
  const auto a = ip("10.0.0.1"), b = ip("10.0.0.2");
  const auto seg = [&](std::uint32_t seq, std::size_t size, std::uint8_t flags = tcp::flag::ack, std::uint16_t port = 40000) {
    return tcpSegment(a, b, seq, pattern(size), flags, port);
  };
  std::vector<PacketBuffer> packets;
  packets.push_back(seg(0, 1000));
  packets.push_back(seg(1000, 1000));
  packets.push_back(seg(0, 1000, tcp::flag::ack, 40001));  // another flow
  packets.push_back(seg(2000, 1000));
  packets.push_back(seg(3500, 1000));  // a gap
  packets.push_back(seg(4500, 1000, tcp::flag::ack | tcp::flag::syn));
  packets.push_back(seg(5500, 1000));
  packets.push_back(seg(6500, 1200));  // longer than the run's first
  packets.push_back(seg(7700, 1000));
  packets.push_back(seg(8700, 1000, tcp::flag::ack | tcp::flag::psh));
  packets.push_back(seg(9700, 1000));  // after a push
  PacketBuffer otherAck = seg(10700, 1000);
  store32(otherAck.bytes(), 28, 2000);
  packets.push_back(std::move(otherAck));
  const auto runs = planLargeSegments(viewsOf(packets));
  std::vector<std::size_t> counts;
  for (const auto& run : runs) counts.push_back(run.count);
  EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1, 1, 1, 1, 1, 2, 1, 1, 1}));
  for (const auto& run : runs) EXPECT_EQ(run.offload.plain(), run.count == 1);
  // Nothing grows past the limit asked for.
  EXPECT_EQ(planLargeSegments(viewsOf(packets), 2000).size(), packets.size());
}

// A large segment the stack built itself (its facts set) is left as it is: segments
// behind it merge among themselves, never into it.
TEST(LargeSegments, ASegmentWithFactsOfItsOwnIsNeverMergedInto) {
  const auto a = ip("10.0.0.1"), b = ip("10.0.0.2");
  std::vector<PacketBuffer> packets;
  PacketBuffer large = tcpSegment(a, b, 0, pattern(3000));
  const PacketOffload facts = openChecksum(large, GsoType::tcpV4, 1000);
  large.setOffload(facts);
  const auto largeBytes = testing::toVector(large);
  packets.push_back(std::move(large));
  for (std::uint32_t i = 0; i < 3; ++i) packets.push_back(tcpSegment(a, b, 3000 + 1000 * i, pattern(1000, i)));
  EXPECT_EQ(mergeLargeSegments(packets), 2u);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].offload(), facts);
  EXPECT_EQ(testing::toVector(packets[0]), largeBytes);
  EXPECT_EQ(packets[1].offload().gsoSize, 1000u);
  EXPECT_EQ(packets[1].size(), 20 + 20 + 3000u);
}

}  // namespace
}  // namespace korvel::netstack
