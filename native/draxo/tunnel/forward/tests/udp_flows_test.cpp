// How long UDP flows hold the tunnel's flow slots: a DNS flow until its queries are
// answered, any other until it has been silent for the idle bound or a newer flow needs its
// slot while every slot is held; and a TCP flow that finds no slot at all.

#include "lib/runtime/pipe.h"
#include "native/draxo/tunnel/packet/tests/tunnel_fixture.h"

#include <gtest/gtest.h>

#include <deque>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;
using testing::bytesOf;
using testing::bytesOfPacket;
using testing::ip;

// Every dial gets one end of a fresh in-memory pipe; the test plays the destination on the
// other end (a pipe keeps each write whole for a large enough read, as a datagram).
class PipeDialer final : public runtime::Dialer {
 public:
  explicit PipeDialer(runtime::Runtime& rt) : _rt(rt) {}
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token, std::string network,
                                                                        std::string address) override {
    (void)token;
    (void)network;
    runtime::PipeEnds ends = runtime::makePipe(_rt);
    std::lock_guard lock(_mutex);
    _dialled.push_back(address);
    _far.push_back(ends.second);
    co_return ends.first;
  }
  std::vector<std::string> dialled() const {
    std::lock_guard lock(_mutex);
    return _dialled;
  }
  std::shared_ptr<runtime::Conn> far(std::size_t i) const {
    std::lock_guard lock(_mutex);
    return _far.at(i);
  }

 private:
  runtime::Runtime& _rt;
  mutable std::mutex _mutex;
  std::vector<std::string> _dialled;
  std::vector<std::shared_ptr<runtime::Conn>> _far;
};

asio::awaitable<runtime::IoResult> readFrom(std::shared_ptr<runtime::Conn> conn) {
  std::vector<std::byte> buffer(2048);
  co_return co_await conn->read(buffer);
}

asio::awaitable<runtime::IoResult> writeTo(std::shared_ptr<runtime::Conn> conn, std::vector<std::byte> bytes) {
  co_return co_await conn->write(bytes);
}

class UdpFlows : public ::testing::Test {
 protected:
  explicit UdpFlows(std::size_t slots = 2048) {
    TunnelSettings settings;
    settings.maxConcurrentFlows = slots;
    auto made = Tunnel::newTunnel(rt, runtime::CancelToken(), dialer, writer, {}, settings);
    if (!made) {
      ADD_FAILURE() << made.error().message();
      return;
    }
    tunnel = std::move(*made);
  }
  ~UdpFlows() override {
    if (tunnel) tunnel->Stop();
    clock.runUntilIdle();
  }

  // A datagram from the application's port to the destination, through the adapter; send()
  // also runs what it sets off.
  void inject(std::uint16_t from, std::uint16_t toPort, std::string_view text) {
    auto packet = bytesOfPacket(netstack::testing::udpPacket(ip("10.77.0.2"), from, ip("203.0.113.9"), toPort,
                                                             bytesOf(text)));
    EXPECT_FALSE(tunnel->WritePacketBatch(testing::batchOf({packet})));
  }
  void send(std::uint16_t from, std::uint16_t toPort, std::string_view text) {
    inject(from, toPort, text);
    clock.runUntilIdle();
  }
  // A DNS flow from `port` whose query reached its destination: the index of its dial.
  std::size_t queriedDnsFlow(std::uint16_t port) {
    send(port, 53, "query");
    const std::size_t flow = dialer->dialled().size() - 1;
    EXPECT_EQ(received(flow).size(), 5u);
    return flow;
  }
  // What the destination of the i-th dial received next (empty: nothing, or it ended).
  std::string received(std::size_t i) {
    auto reading = runtime::testing::start(rt, readFrom(dialer->far(i)));
    clock.runUntilIdle();
    if (!reading.ready() || reading.value()->error) return {};
    return std::string(reading.value()->bytes, '?');
  }
  void answer(std::size_t i, std::string_view text) {
    (void)runtime::testing::start(rt, writeTo(dialer->far(i), bytesOf(text)));
    clock.runUntilIdle();
  }
  // Whether the i-th dial's flow has ended: its destination end reads the pipe's end.
  bool ended(std::size_t i) {
    auto reading = runtime::testing::start(rt, readFrom(dialer->far(i)));
    clock.runUntilIdle();
    return reading.ready() && reading.value()->error;
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  testing::RecordingWriter writer;
  std::shared_ptr<PipeDialer> dialer = std::make_shared<PipeDialer>(rt);
  std::shared_ptr<Tunnel> tunnel;
};

TEST_F(UdpFlows, ADnsFlowEndsOnceItsQueriesAreAnsweredAndOtherFlowsWhenIdle) {
  send(40001, 53, "query");
  send(40002, 5000, "hello");
  ASSERT_EQ(dialer->dialled(), (std::vector<std::string>{"203.0.113.9:53", "203.0.113.9:5000"}));
  EXPECT_EQ(received(0).size(), 5u);
  EXPECT_EQ(received(1).size(), 5u);
  EXPECT_EQ(tunnel->slots().live(), 2);

  // A second query on the same socket before the first answer: the flow waits for both.
  send(40001, 53, "again");
  EXPECT_EQ(received(0).size(), 5u);
  answer(0, "answer");
  answer(1, "world");
  clock.advance(5s);
  EXPECT_EQ(tunnel->slots().live(), 2) << "one query is still open";
  answer(0, "answer");
  EXPECT_EQ(writer.packets().size(), 3u) << "every answer reached the application";

  // A query right after the answers still goes on the same flow.
  clock.advance(500ms);
  send(40001, 53, "third");
  EXPECT_EQ(received(0).size(), 5u);
  answer(0, "answer");
  clock.advance(999ms);
  EXPECT_EQ(tunnel->slots().live(), 2);
  clock.advance(1ms);
  EXPECT_TRUE(ended(0)) << "the answered DNS flow was not closed";
  EXPECT_EQ(tunnel->slots().live(), 1);
  EXPECT_EQ(dialer->dialled().size(), 2u);

  // The other flow keeps its slot until it has been silent for a minute.
  clock.advance(50s);
  EXPECT_EQ(tunnel->slots().live(), 1);
  clock.advance(10s);
  EXPECT_TRUE(ended(1));
  EXPECT_EQ(tunnel->slots().live(), 0);
}

// A query from the port of an answered DNS flow just as the flow ends (a resolver's next
// socket may get the same port): it goes on the old flow or starts a new one, never neither.
// Wake-ups at one instant run in the order they were scheduled, so the query comes just
// before or just after the flow's end fires.
TEST_F(UdpFlows, AQueryAsItsAnsweredDnsFlowEndsGetsThrough) {
  for (const bool beforeTheEnd : {true, false}) {
    SCOPED_TRACE(beforeTheEnd ? "just before the end" : "just after the end");
    const std::uint16_t port = beforeTheEnd ? 40001 : 40002;
    const std::size_t flow = queriedDnsFlow(port);
    const auto again = [this, port] { inject(port, 53, "again"); };
    // The answer sets the flow's end one linger (1 s) on.
    if (beforeTheEnd) clock.scheduleAfter(1s, again);
    answer(flow, "answer");
    if (!beforeTheEnd) clock.scheduleAfter(1s, again);
    clock.advance(1s);
    int reached = 0;
    for (std::size_t i = flow; i < dialer->dialled().size(); ++i) {
      if (received(i).size() == 5u) ++reached;
    }
    EXPECT_EQ(reached, 1) << "the query reached " << reached << " destinations";
  }
}

// The destination of an answered DNS flow ends (the carrier's session resets its idlest
// flow to make room for a new one) at the instant the next query from the flow's port
// arrives: the query starts a flow of its own instead of ending with the old one.
TEST_F(UdpFlows, AQueryReachingADnsFlowAsItsDestinationEndsStartsAFlowOfItsOwn) {
  for (const bool queryFirst : {true, false}) {
    SCOPED_TRACE(queryFirst ? "the query, then the end" : "the end, then the query");
    const std::uint16_t port = queryFirst ? 40001 : 40002;
    const std::size_t flow = queriedDnsFlow(port);
    answer(flow, "answer");
    const auto again = [this, port] { inject(port, 53, "again"); };
    if (queryFirst) again();
    (void)dialer->far(flow)->close();
    if (!queryFirst) again();
    clock.runUntilIdle();
    ASSERT_EQ(dialer->dialled().size(), flow + 2) << "the query was lost with its ending flow";
    EXPECT_EQ(received(flow + 1).size(), 5u);
    answer(flow + 1, "answer");
    EXPECT_EQ(writer.packets().size(), flow + 2) << "the second answer did not reach the application";
  }
}

class FullUdpFlows : public UdpFlows {
 protected:
  FullUdpFlows() : UdpFlows(3) {}

  // Every slot held: a flow from each of the ports 40001 to 40003, a second apart (the
  // first the least recently active), each datagram at its destination.
  void holdEverySlot() {
    for (std::uint16_t port = 40001; port <= 40003; ++port) {
      send(port, 5000, "hello");
      clock.advance(1s);
    }
    ASSERT_EQ(dialer->dialled().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(received(i).size(), 5u);
  }
};

TEST_F(FullUdpFlows, ANewFlowTakesTheSlotOfTheLeastRecentlyActiveUdpFlow) {
  holdEverySlot();
  // The first flow hears back later than the second sends: the second is the idlest.
  answer(0, "answer");
  ASSERT_EQ(tunnel->slots().live(), 3);

  send(40004, 5000, "newer");
  ASSERT_EQ(dialer->dialled().size(), 4u) << "the new flow was refused";
  EXPECT_EQ(received(3).size(), 5u);
  EXPECT_TRUE(ended(1)) << "the idlest flow still runs";
  EXPECT_LE(tunnel->udpFlows().size(), 3u);
  EXPECT_EQ(tunnel->slots().live(), 3);
  EXPECT_EQ(tunnel->slots().takenOver(), 1u);
  EXPECT_EQ(tunnel->slots().refused(), 0);

  // A TCP connection finding every slot held takes one over too, at once.
  auto syn = bytesOfPacket(netstack::testing::tcpSegment(ip("10.77.0.2"), ip("198.51.100.7"), 5000, {}, 0x02));
  EXPECT_FALSE(tunnel->WritePacketBatch(testing::batchOf({syn})));
  clock.runUntilIdle();
  EXPECT_EQ(dialer->dialled().size(), 5u) << "the TCP flow waited for a slot";
  EXPECT_EQ(dialer->dialled().back(), "198.51.100.7:443");
  EXPECT_EQ(tunnel->slots().takenOver(), 2u);
  EXPECT_EQ(tunnel->slots().live(), 3);
  // Its flows end and give their slots back; none is given back twice.
  tunnel->Stop();
  clock.runUntilIdle();
  EXPECT_EQ(tunnel->slots().live(), 0);
}

// A datagram that reaches the idlest flow just before a newer flow takes that flow's slot
// goes on a flow of its own, not on the flow being closed: a carrier drops what is written
// on a flow it resets.
TEST_F(FullUdpFlows, ADatagramReachingTheIdlestFlowAsANewerOneTakesItsSlotGoesOnAFlowOfItsOwn) {
  holdEverySlot();

  // In one batch: a datagram of the idlest flow (the first), read by its relay only after
  // the stack has handled the whole batch, and a newer flow, which takes the idlest's slot.
  const auto datagram = [](std::uint16_t from, std::string_view text) {
    return bytesOfPacket(netstack::testing::udpPacket(ip("10.77.0.2"), from, ip("203.0.113.9"), 5000, bytesOf(text)));
  };
  EXPECT_FALSE(tunnel->WritePacketBatch(testing::batchOf({datagram(40001, "later"), datagram(40004, "newer")})));
  clock.runUntilIdle();

  ASSERT_EQ(dialer->dialled().size(), 5u) << "the idlest flow's datagram went on the flow being closed";
  EXPECT_TRUE(ended(0));
  EXPECT_EQ(received(3).size(), 5u);
  EXPECT_EQ(received(4).size(), 5u);
  EXPECT_EQ(tunnel->slots().live(), 3);
}

}  // namespace
}  // namespace korvel::core::tunnel
