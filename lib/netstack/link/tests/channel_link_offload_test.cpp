// The link's offload paths against a stack: what an offloading device hands up (open
// checksums, large segments) and what the link hands it back (merged large segments).
#include "lib/netstack/link/channel_link.h"

#include "lib/netstack/link/segment_offload.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/netstack/tcp/segment.h"
#include "lib/netstack/tcp/stack_tcp_host.h"

#include <gtest/gtest.h>

namespace korvel::netstack {
namespace {

using testing::ip;
using testing::pattern;
using testing::tcpSegment;
using testing::udpPacket;


struct OffloadFixture : testing::StackFixture {
  explicit OffloadFixture(bool offload, bool coalesce = true)
      : testing::StackFixture(withTcp(), ChannelLink::Options{.queueDepth = 4096, .mtu = 1500, .coalesce = coalesce,
                                                              .offload = offload}) {}
  static Stack::Options withTcp() {
    Stack::Options options;
    options.transports.push_back(tcp::tcpTransport());
    options.transports.push_back(UdpProtocol::factory());
    return options;
  }
  void injectAll(std::vector<PacketBuffer> batch) {
    link->injectBatch(std::move(batch));
    clock.runUntilIdle();
  }
  std::size_t resetsOut() {
    std::size_t resets = 0;
    for (const auto& p : sent()) {
      const std::size_t h = (p.view().u8(0) >> 4) == 6 ? 40 : 20;
      if (p.view().u8(h == 40 ? 6 : 9) == kProtocolTcp && (p.view().u8(h + 13) & tcp::flag::rst)) ++resets;
    }
    return resets;
  }
};

// Leaves the transport checksum open, as an offloading device hands a packet up.
PacketOffload openChecksum(PacketBuffer& p, GsoType gso = GsoType::none, std::uint16_t gsoSize = 0) {
  const bool v6 = (p.view().u8(0) >> 4) == 6;
  const std::size_t h = v6 ? 40 : 20;
  const std::uint8_t protocol = p.view().u8(v6 ? 6 : 9);
  const std::size_t field = protocol == kProtocolTcp ? 16 : 6;
  const auto source = v6 ? IpAddress::fromV6Bytes(p.bytes().subspan(8).first<16>())
                         : IpAddress::fromV4Bytes(p.bytes().subspan(12).first<4>());
  const auto destination = v6 ? IpAddress::fromV6Bytes(p.bytes().subspan(24).first<16>())
                              : IpAddress::fromV4Bytes(p.bytes().subspan(16).first<4>());
  store16(p.bytes(), h + field,
          pseudoHeaderChecksum(source, destination, protocol, static_cast<std::uint32_t>(p.size() - h)).sum());
  return {gso, gsoSize, true, static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(field)};
}

struct InboundCase {
  const char* name;
  bool linkOffload;
  bool v6;
  std::size_t payload;  // one TCP segment to a closed port, checksum open
  bool large;           // sent as a large segment of 1000-byte pieces
  bool withFacts;       // false: the facts are lost on the way, the open checksum is wrong
  std::uint64_t segments;
  std::uint64_t malformed;
  bool coalesce = true;
};

// A segment to a port nobody listens on: the stack resets it when it took the segment
// (checksum right or left open by the device), and counts it malformed when not.
TEST(ChannelLinkOffload, InboundOpenChecksumsAndLargeSegmentsReachTcpAsTheDeviceMeantThem) {
  const InboundCase cases[] = {
      {"open checksum, offloading link: not summed", true, false, 300, false, true, 1, 0},
      {"open checksum over IPv6", true, true, 300, false, true, 1, 0},
      {"open checksum, link without offload: completed first", false, false, 300, false, true, 1, 0},
      {"open checksum without its facts: wrong", true, false, 300, false, false, 0, 1},
      {"large TCPv4 segment past the MTU: one segment", true, false, 3500, true, true, 1, 0},
      {"large TCPv6 segment past the MTU: one segment", true, true, 3500, true, true, 1, 0},
      {"large segment, link without offload: cut into four", false, false, 3500, true, true, 4, 0, false},
      {"large segment, link without offload: cut, then coalesced again", false, false, 3500, true, true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OffloadFixture f(c.linkOffload, c.coalesce);
    PacketBuffer segment = tcpSegment(ip(c.v6 ? "fd00::2" : "10.0.0.2"), ip(c.v6 ? "fd00::9" : "203.0.113.9"), 100,
                                      pattern(c.payload), tcp::flag::ack);
    const PacketOffload facts =
        openChecksum(segment, c.large ? (c.v6 ? GsoType::tcpV6 : GsoType::tcpV4) : GsoType::none, c.large ? 1000 : 0);
    if (c.withFacts) segment.setOffload(facts);
    std::vector<PacketBuffer> batch;
    batch.push_back(std::move(segment));
    f.injectAll(std::move(batch));
    const auto& tcp = f.stack->counters().tcp;
    EXPECT_EQ(tcp.segmentsReceived.value(), c.segments);
    EXPECT_EQ(tcp.malformed.value(), c.malformed);
    EXPECT_EQ(f.resetsOut(), c.segments);
  }
}

// UDP large segments are cut into their datagrams, offloading link or not: the stack's UDP
// takes datagrams only.
TEST(ChannelLinkOffload, InboundUdpLargeSegmentArrivesAsItsDatagrams) {
  for (const bool offload : {true, false}) {
    SCOPED_TRACE(offload ? "offloading link" : "link without offload");
    OffloadFixture f(offload);
    PacketBuffer large = udpPacket(ip("10.0.0.2"), 5000, ip("203.0.113.9"), 53, pattern(2500));
    large.setOffload(openChecksum(large, GsoType::udp, 1000));
    std::vector<PacketBuffer> batch;
    batch.push_back(std::move(large));
    f.injectAll(std::move(batch));
    EXPECT_EQ(f.stack->counters().udp.datagramsReceived.value(), 3u);
    EXPECT_EQ(f.stack->counters().udp.malformed.value(), 0u);
  }
}

// What the stack sends: the segments of one flow that wait together leave an offloading
// link as one large segment with its facts; a link without offload keeps them as they are.
TEST(ChannelLinkOffload, OutboundSegmentsOfOneFlowLeaveAnOffloadingLinkAsOneLargeSegment) {
  for (const bool offload : {true, false}) {
    SCOPED_TRACE(offload ? "offloading link" : "link without offload");
    ChannelLink link({.queueDepth = 64, .mtu = 1500, .coalesce = true, .offload = offload});
    for (std::uint32_t i = 0; i < 8; ++i) {
      ASSERT_TRUE(link.writePacket(tcpSegment(ip("203.0.113.9"), ip("10.0.0.2"), 1 + 1448 * i, pattern(1448, i))));
    }
    ASSERT_TRUE(link.writePacket(udpPacket(ip("203.0.113.9"), 53, ip("10.0.0.2"), 5000, pattern(100))));
    std::vector<PacketBuffer> out;
    out.push_back(*link.tryReadOutbound());
    EXPECT_EQ(link.drain(out, 64), 8u);
    if (!offload) {
      EXPECT_EQ(out.size(), 9u);
      for (const auto& p : out) EXPECT_TRUE(p.offload().plain());
      continue;
    }
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 20u + 20u + 8u * 1448u);
    EXPECT_EQ(out[0].offload(), (PacketOffload{GsoType::tcpV4, 1448, true, 20, 16}));
    EXPECT_TRUE(out[1].offload().plain());
    EXPECT_EQ(link.mergedOutbound(), 7u);
    // The device cuts it back into the stack's own segments.
    std::vector<PacketBuffer> pieces;
    ASSERT_TRUE(segmentLarge(out[0].bytes(), out[0].offload(), pieces));
    EXPECT_EQ(pieces.size(), 8u);
  }
}

}  // namespace
}  // namespace korvel::netstack
