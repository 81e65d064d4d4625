// TCP as a transport of real stacks: two stacks on in-memory links joined by pumps, so
// that segments cross the IP layer, its checksums and the inbound coalescing.

#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tests/tcp_harness.h"
#include "lib/runtime/timer.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

// Moves what one stack emits into the other, a batch at a time, until the link closes.
// With `perMillisecond`, a slow link: at most that many packets a millisecond.
asio::awaitable<void> pump(runtime::Runtime& rt, std::shared_ptr<ChannelLink> from, std::shared_ptr<ChannelLink> to,
                           std::size_t perMillisecond) {
  for (;;) {
    // The awaitable is made apart from the co_await (g++ 12 and temporaries, see dialTcp).
    auto next = from->readOutbound(runtime::CancelToken{});
    auto first = co_await std::move(next);
    if (!first) co_return;
    std::vector<PacketBuffer> batch;
    batch.push_back(std::move(*first));
    from->drain(batch, perMillisecond ? perMillisecond - 1 : 31);
    to->injectBatch(std::move(batch));
    if (perMillisecond) {
      auto pause = runtime::sleepFor(rt, 1ms);
      (void)co_await std::move(pause);
    }
  }
}

struct StackPair {
  // `aLink` is the link A sends on; `aPerMillisecond` makes it slow (see pump).
  explicit StackPair(runtime::Runtime& rt, ChannelLink::Options aLink = {}, std::size_t aPerMillisecond = 0) {
    for (auto* side : {&a, &b}) {
      side->link = std::make_shared<ChannelLink>(side == &a ? aLink : ChannelLink::Options{});
      Stack::Options o;
      o.link = side->link;
      o.transports.push_back(tcpTransport());
      side->stack = Stack::create(rt, std::move(o));
      side->tcp = side->stack->transportAs<TcpProtocol>(kProtocolTcp);
    }
    rt.spawn(pump(rt, a.link, b.link, aPerMillisecond));
    rt.spawn(pump(rt, b.link, a.link, 0));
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
};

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
