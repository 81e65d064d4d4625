#include "lib/netstack/link/channel_link.h"

#include "lib/netstack/link/segment_coalescer.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/runtime/tests/runtime_test_support.h"

#include <gtest/gtest.h>

namespace korvel::netstack {
namespace {

using testing::ip;
using testing::pattern;
using testing::tcpSegment;

PacketBuffer numbered(std::size_t n) {
  std::vector<std::byte> bytes(4);
  store32(bytes, 0, static_cast<std::uint32_t>(n));
  return PacketBuffer::copyOf(bytes);
}

std::uint32_t numberOf(const PacketBuffer& packet) { return packet.view().u32(0); }

// The number of the next outbound packet, waiting for one.
asio::awaitable<runtime::Result<std::uint32_t>> readNext(std::shared_ptr<ChannelLink> link) {
  auto packet = co_await link->readOutbound();
  if (!packet) co_return packet.error();
  co_return numberOf(*packet);
}

TEST(ChannelLink, QueueOf4096DropsWhenFull) {
  ChannelLink link;
  for (std::size_t i = 0; i < 4096; ++i) ASSERT_TRUE(link.writePacket(numbered(i)));
  EXPECT_FALSE(link.writePacket(numbered(4096)));
  EXPECT_FALSE(link.writePacket(numbered(4097)));
  EXPECT_EQ(link.drops(), 2u);
  EXPECT_EQ(link.queued(), 4096u);
  // Order is kept, and room comes back as packets leave.
  EXPECT_EQ(numberOf(*link.tryReadOutbound()), 0u);
  EXPECT_TRUE(link.writePacket(numbered(5000)));
}

TEST(ChannelLink, AWaitingSenderHearsOnceTheReaderTookTheQueueDownToHalf) {
  ChannelLink link(ChannelLink::Options{.queueDepth = 8});
  int calls = 0;
  link.notifyWritable([&] { ++calls; });
  EXPECT_EQ(calls, 1);  // room now: at once
  for (std::size_t i = 0; i < 8; ++i) ASSERT_TRUE(link.writePacket(numbered(i)));
  EXPECT_FALSE(link.writePacket(numbered(8)));
  link.notifyWritable([&] { ++calls; });
  std::vector<PacketBuffer> batch;
  link.drain(batch, 3);  // five left: still more than half
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(link.tryReadOutbound());  // four left: half
  EXPECT_EQ(calls, 2);
  link.drain(batch, 4);  // once per request
  EXPECT_EQ(calls, 2);
  // A closed link never calls.
  for (std::size_t i = 0; i < 8; ++i) ASSERT_TRUE(link.writePacket(numbered(i)));
  link.notifyWritable([&] { ++calls; });
  link.close();
  EXPECT_EQ(calls, 2);
}

TEST(ChannelLink, DrainTakesWhatIsQueuedWithoutWaiting) {
  ChannelLink link;
  std::vector<PacketBuffer> batch;
  EXPECT_EQ(link.drain(batch, 32), 0u);  // empty: returns at once
  for (std::size_t i = 0; i < 40; ++i) link.writePacket(numbered(i));
  EXPECT_EQ(link.drain(batch, 32), 32u);
  EXPECT_EQ(link.drain(batch, 32), 8u);
  ASSERT_EQ(batch.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(numberOf(batch[i]), i);
}

TEST(ChannelLink, ReaderWaitsAndCloseDiscardsTheQueue) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  auto link = std::make_shared<ChannelLink>();
  auto waiting = runtime::testing::start(rt, readNext(link));
  clock.runUntilIdle();
  EXPECT_FALSE(waiting.ready());
  link->writePacket(numbered(7));
  clock.runUntilIdle();
  ASSERT_TRUE(waiting.ready());
  EXPECT_EQ(waiting.value()->value(), 7u);

  for (std::size_t i = 0; i < 10; ++i) link->writePacket(numbered(i));
  auto parked = runtime::testing::start(rt, readNext(link));  // gets a queued one at once
  clock.runUntilIdle();
  link->close();
  EXPECT_EQ(link->queued(), 0u);
  EXPECT_FALSE(link->tryReadOutbound());
  EXPECT_FALSE(link->writePacket(numbered(1)));
  EXPECT_EQ(link->drops(), 0u);  // refused for being closed, not for space
  auto after = runtime::testing::start(rt, readNext(link));
  clock.runUntilIdle();
  ASSERT_TRUE(after.ready());
  EXPECT_TRUE(is(after.value()->error(), runtime::ErrorKind::closed));
}

TEST(SegmentCoalescer, MergesConsecutiveSegmentsOfAFlowWithValidChecksums) {
  for (const char* family : {"v4", "v6"}) {
    const bool v4 = std::string(family) == "v4";
    const auto app = v4 ? ip("10.0.0.2") : ip("fd00::2");
    const auto server = v4 ? ip("203.0.113.9") : ip("2001:db8::9");
    const auto data = pattern(3000);
    std::vector<PacketBuffer> batch;
    batch.push_back(tcpSegment(app, server, 100, std::span(data).first(1000)));
    batch.push_back(tcpSegment(app, server, 1100, std::span(data).subspan(1000, 1000)));
    batch.push_back(tcpSegment(app, server, 2100, std::span(data).subspan(2000), 0x18));  // PSH
    batch.push_back(tcpSegment(app, server, 3100, std::span(data).first(10)));  // after PSH: new run
    std::size_t merged = 0;
    auto out = coalesceSegments(std::move(batch), merged);
    EXPECT_EQ(merged, 2u) << family;
    ASSERT_EQ(out.size(), 2u) << family;
    const std::size_t ipHeader = v4 ? 20 : 40;
    const auto tcp = out[0].bytes().subspan(ipHeader);
    EXPECT_EQ(tcp.size(), 20u + 3000u);
    EXPECT_TRUE(transportChecksumValid(app, server, kProtocolTcp, tcp)) << family;
    EXPECT_EQ(static_cast<std::uint8_t>(tcp[13]) & 0x08, 0x08);  // PSH carried
    EXPECT_TRUE(std::equal(data.begin(), data.end(), tcp.begin() + 20, tcp.end()));
    if (v4) {
      auto header = parseIpv4Header(out[0].view());
      ASSERT_TRUE(header);  // valid length and header checksum
      EXPECT_EQ(header->totalLength, out[0].size());
    } else {
      EXPECT_EQ(out[0].view().u16(4) + 40u, out[0].size());
    }
  }
}

TEST(SegmentCoalescer, MergedChecksumsHoldForPiecesOfOddLengths) {
  // A piece of odd length shifts the bytes after it to the other half of their words: the
  // merged checksum, made from the pieces' own sums, must account for that.
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {"odd then even", {999, 1000, 1000}},
      {"even then odd", {1000, 1001, 3}},
      {"all odd", {1, 333, 1447, 7}},
      {"one byte each", {1, 1, 1, 1, 1}},
  };
  for (const char* family : {"v4", "v6"}) {
    const bool v4 = std::string(family) == "v4";
    const auto app = v4 ? ip("10.0.0.2") : ip("fd00::2");
    const auto server = v4 ? ip("203.0.113.9") : ip("2001:db8::9");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(family) + ": " + c.name);
      std::size_t total = 0;
      for (auto n : c.pieces) total += n;
      const auto data = pattern(total, 5);
      std::vector<PacketBuffer> batch;
      std::size_t offset = 0;
      for (auto n : c.pieces) {
        batch.push_back(tcpSegment(app, server, static_cast<std::uint32_t>(100 + offset), std::span(data).subspan(offset, n)));
        offset += n;
      }
      std::size_t merged = 0;
      auto out = coalesceSegments(std::move(batch), merged);
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(merged, c.pieces.size() - 1);
      const auto tcp = out[0].bytes().subspan(v4 ? 20 : 40);
      EXPECT_TRUE(transportChecksumValid(app, server, kProtocolTcp, tcp));
      EXPECT_TRUE(std::equal(data.begin(), data.end(), tcp.begin() + 20, tcp.end()));
      EXPECT_EQ(out[0].transportChecksum(), TransportChecksum::verified);
    }
  }
}

TEST(SegmentCoalescer, RecordsWhatItVerifiedOnThePackets) {
  const auto app = ip("10.0.0.2");
  const auto server = ip("203.0.113.9");
  const auto data = pattern(100);
  auto corrupt = tcpSegment(app, server, 600, data, 0x10, 40002);
  corrupt.bytes()[50] ^= std::byte{1};
  std::vector<PacketBuffer> batch;
  batch.push_back(tcpSegment(app, server, 100, data));                 // a data segment: summed
  batch.push_back(std::move(corrupt));                                 // summed, and wrong
  batch.push_back(tcpSegment(app, server, 0, {}, 0x02, 40003));        // a SYN: left to TCP
  batch.push_back(testing::udpPacket(app, 1, server, 2, data));        // not TCP at all
  std::size_t merged = 0;
  auto out = coalesceSegments(std::move(batch), merged);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].transportChecksum(), TransportChecksum::verified);
  EXPECT_EQ(out[1].transportChecksum(), TransportChecksum::failed);
  EXPECT_EQ(out[2].transportChecksum(), TransportChecksum::unchecked);
  EXPECT_EQ(out[3].transportChecksum(), TransportChecksum::unchecked);
}

TEST(SegmentCoalescer, KeepsOrderAndLeavesOtherSegmentsAlone) {
  const auto app = ip("10.0.0.2");
  const auto server = ip("203.0.113.9");
  const auto data = pattern(100);
  std::vector<PacketBuffer> batch;
  batch.push_back(tcpSegment(app, server, 100, data));
  batch.push_back(tcpSegment(app, server, 300, data));  // a gap: not merged
  batch.push_back(tcpSegment(app, server, 400, data, 0x11));  // FIN: passes and ends the run
  batch.push_back(tcpSegment(app, server, 500, data));
  batch.push_back(tcpSegment(app, server, 0, data, 0x10, 40001));  // another flow
  auto corrupt = tcpSegment(app, server, 600, data);
  corrupt.bytes()[50] ^= std::byte{1};
  batch.push_back(std::move(corrupt));  // bad checksum: never merged, left to TCP to drop
  batch.push_back(testing::udpPacket(app, 1, server, 2, data));
  std::size_t merged = 0;
  auto out = coalesceSegments(std::move(batch), merged);
  EXPECT_EQ(merged, 0u);
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[1].view().u32(20 + 4), 300u);
  EXPECT_EQ(out[2].view().u8(20 + 13), 0x11);
}

}  // namespace
}  // namespace korvel::netstack
