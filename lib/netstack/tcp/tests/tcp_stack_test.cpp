// TCP as a transport of real stacks: two stacks on in-memory links joined by pumps, so
// that segments cross the IP layer, its checksums and the inbound coalescing.

#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tests/tcp_harness.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

// Moves what one stack emits into the other, a batch at a time, until the link closes.
asio::awaitable<void> pump(std::shared_ptr<ChannelLink> from, std::shared_ptr<ChannelLink> to) {
  for (;;) {
    // The awaitable is made apart from the co_await (g++ 12 and temporaries, see dialTcp).
    auto next = from->readOutbound(runtime::CancelToken{});
    auto first = co_await std::move(next);
    if (!first) co_return;
    std::vector<PacketBuffer> batch;
    batch.push_back(std::move(*first));
    from->drain(batch, 31);
    to->injectBatch(std::move(batch));
  }
}

struct StackPair {
  explicit StackPair(runtime::Runtime& rt) {
    for (auto* side : {&a, &b}) {
      side->link = std::make_shared<ChannelLink>();
      Stack::Options o;
      o.link = side->link;
      o.transports.push_back(tcpTransport());
      side->stack = Stack::create(rt, std::move(o));
      side->tcp = side->stack->transportAs<TcpProtocol>(kProtocolTcp);
    }
    rt.spawn(pump(a.link, b.link));
    rt.spawn(pump(b.link, a.link));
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

}  // namespace
}  // namespace korvel::netstack::tcp::testing
