// TCP as a transport of real stacks: two stacks on in-memory links joined by pumps, so
// that segments cross the IP layer, its checksums and the inbound coalescing.

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/link/segment_offload.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tests/tcp_harness.h"
#include "lib/runtime/timer.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

// What crossed a pump with its transport checksum left open, and how many of those the
// completed sum found wrong.
struct OpenChecksums {
  std::atomic<std::size_t> seen{0};
  std::atomic<std::size_t> wrong{0};
};

// Completes an open checksum on a copy, as the device across the link would, and sums
// the whole segment over.
void checkOpenChecksum(const PacketBuffer& packet, OpenChecksums& into) {
  if (!packet.offload().needsChecksum) return;
  ++into.seen;
  PacketBuffer copy = packet.clone();
  const auto at = locateTransport(copy.bytes());
  const auto bytes = copy.bytes();
  const bool v4 = (std::to_integer<unsigned>(bytes[0]) >> 4) == 4;
  const auto source =
      v4 ? IpAddress::fromV4Bytes(bytes.subspan(12).first<4>()) : IpAddress::fromV6Bytes(bytes.subspan(8).first<16>());
  const auto destination =
      v4 ? IpAddress::fromV4Bytes(bytes.subspan(16).first<4>()) : IpAddress::fromV6Bytes(bytes.subspan(24).first<16>());
  if (!at || !completeChecksum(copy.bytes(), packet.offload()) ||
      !transportChecksumValid(source, destination, at->protocol, copy.bytes().subspan(at->offset))) {
    ++into.wrong;
  }
}

// Moves what one stack emits into the other, a batch at a time, until the link closes.
// With `perMillisecond`, a slow link: at most that many packets a millisecond.
asio::awaitable<void> pump(runtime::Runtime& rt, std::shared_ptr<ChannelLink> from, std::shared_ptr<ChannelLink> to,
                           std::size_t perMillisecond, std::shared_ptr<OpenChecksums> checked = nullptr) {
  for (;;) {
    // The awaitable is made apart from the co_await (g++ 12 and temporaries, see dialTcp).
    auto next = from->readOutbound(runtime::CancelToken{});
    auto first = co_await std::move(next);
    if (!first) co_return;
    std::vector<PacketBuffer> batch;
    batch.push_back(std::move(*first));
    from->drain(batch, perMillisecond ? perMillisecond - 1 : 31);
    if (checked) {
      for (const auto& packet : batch) checkOpenChecksum(packet, *checked);
    }
    to->injectBatch(std::move(batch));
    if (perMillisecond) {
      auto pause = runtime::sleepFor(rt, 1ms);
      (void)co_await std::move(pause);
    }
  }
}

struct StackPair {
  // `aLink` is the link A sends on, `bLink` B's; `aPerMillisecond` makes A's slow (see pump).
  explicit StackPair(runtime::Runtime& rt, ChannelLink::Options aLink = {}, std::size_t aPerMillisecond = 0,
                     ChannelLink::Options bLink = {}) {
    for (auto* side : {&a, &b}) {
      side->link = std::make_shared<ChannelLink>(side == &a ? aLink : bLink);
      Stack::Options o;
      o.link = side->link;
      o.transports.push_back(tcpTransport());
      side->stack = Stack::create(rt, std::move(o));
      side->tcp = side->stack->transportAs<TcpProtocol>(kProtocolTcp);
    }
    rt.spawn(pump(rt, a.link, b.link, aPerMillisecond, openChecksums));
    rt.spawn(pump(rt, b.link, a.link, 0, openChecksums));
  }
  ~StackPair() {
    for (auto* side : {&a, &b}) {
      side->stack->stop();
      side->link->close();
    }
  }
  struct Side {
    std::shared_ptr<ChannelLink> link;
    std::shared_ptr<Stack> stack;
    std::shared_ptr<TcpProtocol> tcp;
  };
  Side a;
  Side b;
  std::shared_ptr<OpenChecksums> openChecksums = std::make_shared<OpenChecksums>();
};

// Reads to the end in reads of the given sizes, in turn.
asio::awaitable<ReadOutcome> readInSizes(std::shared_ptr<TcpStreamConn> conn, std::vector<std::size_t> sizes) {
  ReadOutcome out;
  for (std::size_t i = 0;; ++i) {
    std::vector<std::byte> buffer(sizes[i % sizes.size()]);
    auto r = co_await conn->read(buffer);
    out.data.insert(out.data.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.bytes));
    if (r.error) {
      out.error = r.error;
      co_return out;
    }
  }
}

TEST(TcpOverStack, TransfersThroughTheIpLayerBothWays) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  StackPair net(rt);
  ASSERT_TRUE(net.a.tcp && net.b.tcp);
  auto acceptor = std::make_shared<Acceptor>();
  std::shared_ptr<TcpForwarder> forwarder;
  net.b.stack->post([&] { forwarder = acceptEverything(*net.b.tcp, rt, acceptor); });
  clock.runUntilIdle();
  // IPv6 too: the stack answers for any address of either family.
  const TransportEndpointId flows[] = {
      {addressA(), 40000, IpAddress::v4(203, 0, 113, 9), 443},
      {*IpAddress::parse("2001:db8::1"), 40001, *IpAddress::parse("2001:db8::99"), 443},
  };
  for (const auto& flow : flows) {
    SCOPED_TRACE(flow.destination());
    const std::size_t before = acceptor->count();
    auto dial = start(rt, dialTcp(net.a.tcp->gate(), flow));
    ASSERT_TRUE(clock.advanceUntil([&] { return dial.ready() && acceptor->count() > before; }, 10s));
    ASSERT_TRUE(dial.value()->ok()) << dial.value()->error();
    auto client = dial.value()->value();
    auto server = acceptor->at(before);
    EXPECT_EQ(server->localAddress().toString(), runtime::ConnAddress::ip("tcp", flow.remoteAddress.toAsio(), 443).toString());
    const auto up = pattern(1 << 20, 11);
    const auto down = pattern(300000, 12);
    auto w1 = start(rt, writeAll(client, up, true));
    auto w2 = start(rt, writeAll(server, down, true));
    auto r1 = start(rt, readAll(server));
    auto r2 = start(rt, readAll(client));
    ASSERT_TRUE(clock.advanceUntil([&] { return r1.ready() && r2.ready(); }, 120s));
    EXPECT_TRUE(r1.value()->data == up);
    EXPECT_TRUE(r2.value()->data == down);
    EXPECT_TRUE(runtime::is(r1.value()->error, runtime::ErrorKind::endOfStream));
  }
  EXPECT_EQ(net.a.stack->counters().tcp.malformed.value(), 0u);
  EXPECT_EQ(net.b.stack->counters().tcp.malformed.value(), 0u);
  EXPECT_EQ(net.a.stack->counters().ip.sendErrors.value(), 0u);
  EXPECT_EQ(net.b.stack->counters().tcp.retransmits.value(), 0u);
}

// Each inbound segment is summed once: by the link's receive offload when it inspects
// the segment (a data segment in a batch), else by TCP. A wrong segment is refused either
// way. The link trusts no verdict its caller set; the stack trusts the link's.
TEST(TcpOverStack, EachInboundSegmentIsVerifiedOnceAndAWrongOneRefused) {
  enum class Path { batch, alone, fromLink };
  struct Case {
    const char* name;
    Path path;
    bool corrupt;
    TransportChecksum mark;
    bool accepted;
  };
  const Case cases[] = {
      {"in a batch, summed by the link", Path::batch, false, TransportChecksum::unchecked, true},
      {"in a batch, corrupt", Path::batch, true, TransportChecksum::unchecked, false},
      {"alone, summed by TCP", Path::alone, false, TransportChecksum::unchecked, true},
      {"alone, corrupt", Path::alone, true, TransportChecksum::unchecked, false},
      {"in a batch, corrupt, marked verified by its sender", Path::batch, true, TransportChecksum::verified, false},
      {"alone, corrupt, marked verified by its sender", Path::alone, true, TransportChecksum::verified, false},
      {"verified by the link: not summed again", Path::fromLink, true, TransportChecksum::verified, true},
      {"found wrong by the link", Path::fromLink, false, TransportChecksum::failed, false},
  };
  const auto app = *IpAddress::parse("10.0.0.2");
  const auto server = *IpAddress::parse("203.0.113.9");
  const auto payload = pattern(300, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stack::Options options;
    options.transports.push_back(tcpTransport());
    netstack::testing::StackFixture f(std::move(options));
    auto segment = netstack::testing::tcpSegment(app, server, 100, payload);
    if (c.corrupt) segment.bytes()[20 + 20 + 7] ^= std::byte{0x40};  // a payload byte
    segment.setTransportChecksum(c.mark);
    std::size_t others = 0;
    switch (c.path) {
      case Path::batch: {
        // With a segment of another flow, so that the link inspects the batch.
        std::vector<PacketBuffer> batch;
        batch.push_back(std::move(segment));
        batch.push_back(netstack::testing::tcpSegment(app, server, 100, payload, 0x10, 40001));
        others = 1;
        f.link->injectBatch(std::move(batch));
        f.clock.runUntilIdle();
        break;
      }
      case Path::alone:
        f.inject(std::move(segment));
        break;
      case Path::fromLink:
        f.stack->post([&f, &segment] { f.stack->processInbound(std::move(segment)); });
        f.clock.runUntilIdle();
        break;
    }
    const auto& counters = f.stack->counters().tcp;
    EXPECT_EQ(counters.segmentsReceived.value(), (c.accepted ? 1u : 0u) + others);
    EXPECT_EQ(counters.malformed.value(), c.accepted ? 0u : 1u);
  }
}

// Received bytes stay in the blocks the link handed in until the reader takes them, and
// a sender whose link cuts large segments builds them itself; reads of every size, across
// the kept blocks and the large segments' slices, give the bytes in order.
TEST(TcpOverStack, KeptBlocksAndLargeSegmentsCarryTheStreamWhole) {
  struct Case {
    const char* name;
    bool aOffloads;  // A's link takes large segments (A builds them)
    bool bOffloads;  // B's link takes them whole, else cuts them before B's stack
    IpAddress from;
    IpAddress to;
  };
  const IpAddress v4a = addressA(), v4b = IpAddress::v4(203, 0, 113, 9);
  const IpAddress v6a = *IpAddress::parse("2001:db8::1"), v6b = *IpAddress::parse("2001:db8::99");
  const Case cases[] = {
      {"plain links", false, false, v4a, v4b},
      {"both links offload", true, true, v4a, v4b},
      {"both links offload, IPv6", true, true, v6a, v6b},
      {"only the sender's link offloads", true, false, v4a, v4b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    time::VirtualClock clock;
    runtime::Runtime rt(clock);
    StackPair net(rt, ChannelLink::Options{.offload = c.aOffloads}, 0, ChannelLink::Options{.offload = c.bOffloads});
    auto acceptor = std::make_shared<Acceptor>();
    std::shared_ptr<TcpForwarder> forwarder;
    net.b.stack->post([&] { forwarder = acceptEverything(*net.b.tcp, rt, acceptor); });
    auto dial = start(rt, dialTcp(net.a.tcp->gate(), TransportEndpointId{c.from, 40000, c.to, 443}));
    ASSERT_TRUE(clock.advanceUntil([&] { return dial.ready() && acceptor->count() == 1; }, 10s));
    ASSERT_TRUE(dial.value()->ok()) << dial.value()->error();
    auto client = dial.value()->value();
    const auto up = pattern(1 << 20, 31);
    auto w = start(rt, writeAll(client, up, true));
    // Sizes that end inside a packet's block and inside a large segment's slices.
    auto r = start(rt, readInSizes(acceptor->at(0), {1, 1447, 70001, 3, 16384, 1449}));
    ASSERT_TRUE(clock.advanceUntil([&] { return r.ready(); }, 120s));
    EXPECT_TRUE(r.value()->data == up);
    EXPECT_TRUE(runtime::is(r.value()->error, runtime::ErrorKind::endOfStream));
    const auto& sender = net.a.stack->counters().tcp;
    const auto& receiver = net.b.stack->counters().tcp;
    // Most received bytes were queued where they lay.
    EXPECT_GT(receiver.bytesKeptInPlace.value(), up.size() / 2);
    EXPECT_EQ(receiver.malformed.value(), 0u);
    EXPECT_EQ(sender.retransmits.value(), 0u);
    if (c.aOffloads) {
      EXPECT_GT(sender.largeSegmentsSent.value(), 0u);
      // Ten slices a segment at least, on average: far fewer segments than slices.
      EXPECT_LT(sender.segmentsSent.value(), up.size() / 1400 / 10);
      EXPECT_GT(net.openChecksums->seen.load(), 0u);
      // The device's writes it spared count as the link's merged segments.
      EXPECT_GT(net.a.link->mergedOutbound(), up.size() / 1460 / 2);
    } else {
      EXPECT_EQ(sender.largeSegmentsSent.value(), 0u);
    }
    EXPECT_EQ(net.openChecksums->wrong.load(), 0u);
  }
}

TEST(TcpOverStack, StoppingTheStackFailsItsStreams) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  StackPair net(rt);
  auto acceptor = std::make_shared<Acceptor>();
  std::shared_ptr<TcpForwarder> forwarder;
  net.b.stack->post([&] { forwarder = acceptEverything(*net.b.tcp, rt, acceptor); });
  auto dial = start(rt, dialTcp(net.a.tcp->gate(), TwoStacks::flowAtoB()));
  ASSERT_TRUE(clock.advanceUntil([&] { return dial.ready() && acceptor->count() == 1; }, 10s));
  auto server = acceptor->at(0);
  auto reading = start(rt, readAll(server));
  clock.runUntilIdle();
  net.b.stack->stop();
  ASSERT_TRUE(clock.advanceUntil([&] { return reading.ready(); }, 1s));
  EXPECT_TRUE(runtime::is(reading.value()->error, runtime::ErrorKind::closed));
  EXPECT_FALSE(server->close());
}

TEST(TcpOverStack, AFullLinkQueueHoldsTheSenderBackInsteadOfLosingSegments) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  // A sends on a queue of 8 packets that the link takes 4 a millisecond: far slower than
  // the sender's windows, so the queue is full most of the time.
  StackPair net(rt, ChannelLink::Options{.queueDepth = 8}, 4);
  auto acceptor = std::make_shared<Acceptor>();
  std::shared_ptr<TcpForwarder> forwarder;
  net.b.stack->post([&] { forwarder = acceptEverything(*net.b.tcp, rt, acceptor); });
  auto dial = start(rt, dialTcp(net.a.tcp->gate(), TwoStacks::flowAtoB()));
  ASSERT_TRUE(clock.advanceUntil([&] { return dial.ready() && acceptor->count() == 1; }, 10s));
  ASSERT_TRUE(dial.value()->ok()) << dial.value()->error();
  auto client = dial.value()->value();
  const auto up = pattern(1 << 20, 21);
  auto w = start(rt, writeAll(client, up, true));
  auto r = start(rt, readAll(acceptor->at(0)));
  ASSERT_TRUE(clock.advanceUntil([&] { return r.ready(); }, 120s));
  EXPECT_TRUE(r.value()->data == up);
  const auto& tcp = net.a.stack->counters().tcp;
  EXPECT_GT(tcp.linkWaits.value(), 0u) << "the link's queue never filled";
  // Waiting for the queue lost nothing: no segment went twice, no timer ran out.
  EXPECT_EQ(tcp.retransmits.value(), 0u);
  EXPECT_EQ(tcp.rtoTimeouts.value(), 0u);
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
