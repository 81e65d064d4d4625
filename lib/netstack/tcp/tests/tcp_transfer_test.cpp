// Two TCP protocols joined by an in-memory wire: handshake, negotiation, transfers both
// ways, loss and reordering, closing, on virtual time.

#include "lib/netstack/tcp/tests/tcp_harness.h"

#include "lib/runtime/conn_errors.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::Outcome;
using runtime::testing::start;

class TcpTransfer : public ::testing::Test {
 protected:
  explicit TcpTransfer(TcpSettings settings = {}) : rt(clock), net(rt, settings) {
    forwarder = acceptEverything(net.b, rt, acceptor);
  }

  // Dials from A to B and waits for both ends.
  std::pair<std::shared_ptr<TcpStreamConn>, std::shared_ptr<TcpStreamConn>> open(std::uint16_t port = 40000) {
    const std::size_t before = acceptor->count();
    auto dial = start(rt, dialTcp(net.a.gate(), TwoStacks::flowAtoB(port)));
    EXPECT_TRUE(clock.advanceUntil([&] { return dial.ready() && acceptor->count() > before; }, 10s));
    auto client = dial.value();
    if (!client || !client->ok()) return {};
    return {client->value(), acceptor->at(before)};
  }

  template <class T>
  T drive(const Outcome<T>& outcome, time::Duration limit = 300s) {
    EXPECT_TRUE(clock.advanceUntil([&] { return outcome.ready(); }, limit));
    return outcome.value().value();
  }

  std::shared_ptr<Connection> connectionA(std::uint16_t port = 40000) { return net.a.find(TwoStacks::flowAtoB(port)); }
  std::shared_ptr<Connection> connectionB(std::uint16_t port = 40000) {
    return net.b.find(reversed(TwoStacks::flowAtoB(port)));
  }

  time::VirtualClock clock;
  runtime::Runtime rt;
  TwoStacks net;
  std::shared_ptr<Acceptor> acceptor = std::make_shared<Acceptor>();
  std::shared_ptr<TcpForwarder> forwarder;
};

TEST_F(TcpTransfer, HandshakeNegotiatesMssScaleSackAndTimestamps) {
  net.hostA.setMtu(1400);
  auto [client, server] = open();
  ASSERT_TRUE(client && server);
  auto a = connectionA();
  auto b = connectionB();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->state(), TcpState::established);
  EXPECT_EQ(b->state(), TcpState::established);
  // A's 1400-byte MTU caps both directions: B learns it from A's MSS option, A from its
  // own route.
  EXPECT_EQ(b->sendMss(), 1400u - 40);
  EXPECT_EQ(a->sendMss(), 1400u - 40);
  // Windows up to 1 MiB need a shift of 5.
  EXPECT_EQ(a->receiveWindowShift(), 5);
  EXPECT_EQ(b->sendWindowShift(), 5);
  EXPECT_TRUE(a->sackEnabled() && b->sackEnabled());
  EXPECT_TRUE(a->timestampsEnabled() && b->timestampsEnabled());
  EXPECT_EQ(client->localAddress().toString(), "10.0.0.1:40000");
  EXPECT_EQ(server->localAddress().toString(), "10.0.0.2:80");
  EXPECT_EQ(server->remoteAddress().toString(), "10.0.0.1:40000");
  EXPECT_EQ(net.hostA.tcpCounters().activeOpens.value(), 1u);
  EXPECT_EQ(net.hostB.tcpCounters().passiveOpens.value(), 1u);
}

TEST(TcpNegotiation, OptionsOffOnOneSideAreOffForBoth) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  TcpSettings plain;
  plain.sack = false;
  plain.timestamps = false;
  plain.windowScaling = false;
  TwoStacks net(rt);
  TcpProtocol plainA(net.hostA, plain);  // a second protocol on A's host with the options off
  net.hostB.setWire([&](const TransportEndpointId& id, PacketBuffer s) {
    auto bytes = std::make_shared<std::vector<std::byte>>(s.release());
    net.hostA.post([&plainA, id, bytes] { plainA.receive(reversed(id), *bytes); });
  });
  auto acceptor = std::make_shared<Acceptor>();
  auto forwarder = acceptEverything(net.b, rt, acceptor);
  net.hostA.setWire([&](const TransportEndpointId& id, PacketBuffer s) { net.carry(true, id, std::move(s)); });
  auto dial = start(rt, dialTcp(plainA.gate(), TwoStacks::flowAtoB()));
  ASSERT_TRUE(clock.advanceUntil([&] { return dial.ready() && acceptor->count() == 1; }, 10s));
  auto b = net.b.find(reversed(TwoStacks::flowAtoB()));
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->sackEnabled());
  EXPECT_FALSE(b->timestampsEnabled());
  EXPECT_EQ(b->sendWindowShift(), 0);
  EXPECT_EQ(b->receiveWindowShift(), 0);
  plainA.shutdown();
}

TEST_F(TcpTransfer, DataBothWaysArrivesWholeAndClosesCleanly) {
  auto [client, server] = open();
  ASSERT_TRUE(client && server);
  const auto up = pattern(300000, 1);
  const auto down = pattern(200000, 2);
  auto upWrite = start(rt, writeAll(client, up, true));
  auto upRead = start(rt, readAll(server));
  auto downWrite = start(rt, writeAll(server, down, true));
  auto downRead = start(rt, readAll(client));
  auto got = drive(upRead);
  EXPECT_TRUE(runtime::is(got.error, runtime::ErrorKind::endOfStream)) << got.error;
  EXPECT_EQ(got.data, up);
  auto back = drive(downRead);
  EXPECT_TRUE(runtime::is(back.error, runtime::ErrorKind::endOfStream)) << back.error;
  EXPECT_EQ(back.data, down);
  EXPECT_FALSE(drive(upWrite));
  EXPECT_FALSE(drive(downWrite));
  EXPECT_FALSE(client->close());
  EXPECT_FALSE(server->close());
  ASSERT_TRUE(clock.advanceUntil([&] { return net.a.connectionCount() == 0 && net.b.connectionCount() == 0; }, 10s));
  // Both closed at once (a simultaneous close): both pass through TIME-WAIT. Memory comes
  // back once the streams are gone.
  EXPECT_EQ(net.a.timeWaitCount(), 1u);
  EXPECT_EQ(net.b.timeWaitCount(), 1u);
  client.reset();
  server.reset();
  acceptor->accepted.clear();
  clock.runUntilIdle();
  EXPECT_EQ(net.hostA.memory().used(), 0u);
  EXPECT_EQ(net.hostB.memory().used(), 0u);
  EXPECT_EQ(net.hostA.tcpCounters().retransmits.value(), 0u);
  clock.advance(61s);
  EXPECT_EQ(net.a.timeWaitCount() + net.b.timeWaitCount(), 0u);
}

TEST_F(TcpTransfer, ReceiveWindowGrowsWhileTheReaderKeepsUp) {
  auto [client, server] = open();
  ASSERT_TRUE(client && server);
  auto b = connectionB();
  EXPECT_EQ(b->receiveBufferSize(), 131072u);
  const auto data = pattern(4 << 20, 3);
  auto w = start(rt, writeAll(client, data, true));
  auto r = start(rt, readAll(server, 65536));
  EXPECT_EQ(drive(r).data, data);
  EXPECT_EQ(b->receiveBufferSize(), 1048576u);  // grew to the maximum, no further
}

TEST_F(TcpTransfer, LargeTransferSurvivesLossAndReorderingEveryByteChecked) {
  std::mt19937 random(99);
  std::mutex m;
  net.filter = [&](bool, const TcpSegment& s) {
    std::lock_guard lock(m);
    TwoStacks::Verdict v;
    if (s.payload.empty() && !s.header.has(flag::syn) && !s.header.has(flag::fin)) {
      // Lose some pure ACKs too.
      v.deliver = random() % 100 >= 2;
      return v;
    }
    const auto roll = random() % 100;
    if (roll < 3) v.deliver = false;                        // 3% loss
    else if (roll < 8) v.extraDelay = std::chrono::milliseconds(1 + random() % 15);  // reordering
    return v;
  };
  auto [client, server] = open();
  ASSERT_TRUE(client && server);
  const auto up = pattern(2 << 20, 4);
  const auto down = pattern(1 << 20, 5);
  auto w1 = start(rt, writeAll(client, up, true));
  auto r1 = start(rt, readAll(server));
  auto w2 = start(rt, writeAll(server, down, true));
  auto r2 = start(rt, readAll(client));
  auto got = drive(r1, 600s);
  auto back = drive(r2, 600s);
  EXPECT_TRUE(runtime::is(got.error, runtime::ErrorKind::endOfStream)) << got.error;
  EXPECT_TRUE(got.data == up) << "upload differs, " << got.data.size() << " bytes";
  EXPECT_TRUE(back.data == down) << "download differs, " << back.data.size() << " bytes";
  EXPECT_GT(net.hostA.tcpCounters().retransmits.value(), 0u);
  EXPECT_GT(net.hostB.tcpCounters().retransmits.value(), 0u);
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
