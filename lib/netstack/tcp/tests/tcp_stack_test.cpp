// TCP as a transport of real stacks: two stacks on in-memory links joined by pumps, so
// that segments cross the IP layer, its checksums and the inbound coalescing.

#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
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
