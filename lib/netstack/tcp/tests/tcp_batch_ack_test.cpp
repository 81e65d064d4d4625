// The ACKs a real stack sends for the segments of one inbound batch: the application's
// side is played by hand, packet by packet, on an in-memory link that merges nothing.

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tests/tcp_harness.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp::testing {
namespace {

constexpr std::uint32_t kAppIss = 999;
constexpr std::size_t kPayload = 1000;

// One stack whose link leaves the batches' segments as they came, with a flow to
// 203.0.113.9:443 established by hand.
struct OneStack {
  OneStack() : rt(clock) {
    ChannelLink::Options linkOptions;
    linkOptions.coalesce = false;
    link = std::make_shared<ChannelLink>(linkOptions);
    Stack::Options o;
    o.link = link;
    o.transports.push_back(tcpTransport());
    stack = Stack::create(rt, std::move(o));
    tcp = stack->transportAs<TcpProtocol>(kProtocolTcp);
    stack->post([this] { forwarder = acceptEverything(*tcp, rt, acceptor); });
    clock.runUntilIdle();
  }
  ~OneStack() {
    stack->stop();
    link->close();
    clock.runUntilIdle();
  }

  PacketBuffer fromApp(std::uint32_t seq, std::uint8_t flags, std::vector<std::byte> payload = {}) const {
    SegmentFields f;
    f.from = 40000;
    f.to = 443;
    f.seq = seq;
    f.ack = stackIss + 1;
    f.flags = flags;
    f.payload = std::move(payload);
    if (flags & flag::syn) {
      f.options.mss = 1460;
      f.options.sackPermitted = true;
    }
    auto bytes = segmentBytes(f);
    store16(bytes, kChecksumOffset, transportChecksum(app, server, kProtocolTcp, bytes));
    return netstack::testing::ipPacket(app, server, kProtocolTcp, bytes);
  }

  // What the stack sent since the last call, as TCP segments.
  std::vector<TcpSegment> sent() {
    std::vector<TcpSegment> out;
    while (auto packet = link->tryReadOutbound()) {
      _kept.push_back(packet->release());
      auto parsed = parseSegment(std::span<const std::byte>(_kept.back()).subspan(kIpv4MinHeader));
      if (parsed) out.push_back(*parsed);
    }
    return out;
  }

  void inject(PacketBuffer packet) {
    std::vector<PacketBuffer> batch;
    batch.push_back(std::move(packet));
    link->injectBatch(std::move(batch));
    clock.runUntilIdle();
  }

  void establish() {
    inject(fromApp(kAppIss, flag::syn));
    clock.runUntilIdle();
    auto synAck = sent();
    ASSERT_EQ(synAck.size(), 1u);
    ASSERT_TRUE(synAck[0].header.has(flag::syn));
    stackIss = synAck[0].header.seq;
    inject(fromApp(kAppIss + 1, flag::ack));
    ASSERT_EQ(acceptor->count(), 1u);
    (void)sent();
  }

  time::VirtualClock clock;
  runtime::Runtime rt;
  const IpAddress app = IpAddress::v4(10, 0, 0, 2);
  const IpAddress server = IpAddress::v4(203, 0, 113, 9);
  std::shared_ptr<ChannelLink> link;
  std::shared_ptr<Stack> stack;
  std::shared_ptr<TcpProtocol> tcp;
  std::shared_ptr<Acceptor> acceptor = std::make_shared<Acceptor>();
  std::shared_ptr<TcpForwarder> forwarder;
  std::uint32_t stackIss = 0;
  std::vector<std::vector<std::byte>> _kept;  // the bytes the parsed segments point into
};

// In-order segments of one batch are acknowledged once, at the batch's end, as one large
// segment would be; a hole still has each segment behind it answered at once with its
// SACK blocks (the sender counts them), and that first answer carries the in-order ACK.
TEST(TcpBatchAck, OneAckPerBatchUnlessAHoleAsksForEach) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> segments;  // indexes of kPayload-byte segments in the batch
    std::size_t acks;
    std::uint32_t lastAck;    // in segments acknowledged
    bool sackOnEach;
  };
  const Case cases[] = {
      {"in order", {0, 1, 2, 3, 4, 5, 6, 7}, 1, 8, false},
      {"odd count in order", {0, 1, 2}, 1, 3, false},
      {"hole", {0, 1, 3, 4}, 2, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = std::make_unique<OneStack>();
    f->establish();
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<PacketBuffer> batch;
    for (auto i : c.segments) {
      batch.push_back(f->fromApp(kAppIss + 1 + i * static_cast<std::uint32_t>(kPayload), flag::ack | flag::psh,
                                 pattern(kPayload, i)));
    }
    f->link->injectBatch(std::move(batch));
    f->clock.runUntilIdle();
    const auto acks = f->sent();
    ASSERT_EQ(acks.size(), c.acks);
    for (const auto& ack : acks) {
      EXPECT_TRUE(ack.payload.empty());
      EXPECT_EQ(!ack.options.sack.empty(), c.sackOnEach);
    }
    EXPECT_EQ(acks.back().header.ack, kAppIss + 1 + c.lastAck * kPayload);
  }
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
