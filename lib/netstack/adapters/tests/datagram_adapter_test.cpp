#include "lib/netstack/adapters/datagram_adapter.h"

#include "lib/netstack/adapters/idle_closer.h"
#include "lib/netstack/adapters/unread_restarter.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/tests/runtime_test_support.h"

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include <chrono>

namespace korvel::netstack {
namespace {

using namespace std::chrono_literals;
using runtime::testing::start;
using testing::bytesOf;
using testing::ip;
using testing::pattern;

asio::awaitable<runtime::Result<std::vector<std::byte>>> readOne(std::shared_ptr<runtime::DatagramConn> conn) {
  co_return co_await conn->readDatagram();
}

asio::awaitable<runtime::IoResult> readInto(std::shared_ptr<runtime::DatagramConn> conn, std::size_t size) {
  std::vector<std::byte> buffer(size);
  co_return co_await conn->read(buffer);
}

asio::awaitable<runtime::IoResult> writeOne(std::shared_ptr<runtime::DatagramConn> conn, std::vector<std::byte> data) {
  co_return co_await conn->write(data);
}

asio::awaitable<bool> closeIfIdle(std::shared_ptr<runtime::DatagramConn> conn) {
  co_return co_await conn->as<IdleCloser>()->closeIfIdle();
}

// A stack with one accepted flow 10.0.0.2:40000 -> 203.0.113.9:53.
struct AdapterFixture : testing::StackFixture {
  explicit AdapterFixture(std::size_t receiveBuffer = 32768)
      : testing::StackFixture(options(receiveBuffer)) {
    udp->setForwarder([this](UdpForwarderRequest& request) {
      auto accepted = acceptDatagramConn(request);
      if (accepted) conn = *accepted;
      return static_cast<bool>(accepted);
    });
    sendFromApp(bytesOf("first"));
  }
  static Stack::Options options(std::size_t receiveBuffer) {
    Stack::Options o;
    o.transports.push_back(UdpProtocol::factory({receiveBuffer}));
    return o;
  }
  void sendFromApp(std::vector<std::byte> payload) {
    inject(testing::udpPacket(ip("10.0.0.2"), 40000, ip("203.0.113.9"), 53, payload));
  }
  std::shared_ptr<runtime::DatagramConn> conn;
};

TEST(DatagramAdapter, ReadsWholeDatagramsAndCutsShortReads) {
  AdapterFixture f;
  ASSERT_TRUE(f.conn);
  f.sendFromApp(bytesOf("second datagram"));
  f.sendFromApp({});  // an empty datagram reads as zero bytes
  auto first = start(f.runtime, readOne(f.conn));
  auto cut = start(f.runtime, readInto(f.conn, 6));
  auto empty = start(f.runtime, readInto(f.conn, 6));
  f.clock.runUntilIdle();
  EXPECT_EQ(first.value()->value(), bytesOf("first"));
  EXPECT_EQ(cut.value()->bytes, 6u);
  EXPECT_TRUE(cut.value()->ok());
  EXPECT_EQ(empty.value()->bytes, 0u);
  EXPECT_TRUE(empty.value()->ok());
}

TEST(DatagramAdapter, ReadWaitsUntilADatagramOrTheDeadline) {
  AdapterFixture f;
  (void)start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  auto waiting = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  EXPECT_FALSE(waiting.ready());
  f.sendFromApp(bytesOf("late"));
  EXPECT_EQ(waiting.value()->value(), bytesOf("late"));

  ASSERT_FALSE(f.conn->setReadDeadline(f.clock.now() + 5s));
  auto timed = start(f.runtime, readOne(f.conn));
  f.clock.advance(4s);
  EXPECT_FALSE(timed.ready());
  f.clock.advance(1s);
  ASSERT_TRUE(timed.ready());
  EXPECT_TRUE(timed.value()->error().isTimeout());
  // Passed: every read fails at once, until the deadline is cleared.
  auto again = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  EXPECT_TRUE(again.value()->error().isTimeout());
  ASSERT_FALSE(f.conn->setReadDeadline({}));
  f.sendFromApp(bytesOf("after"));
  auto cleared = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  EXPECT_EQ(cleared.value()->value(), bytesOf("after"));

  // A passed write deadline fails writes; cleared, they go out.
  ASSERT_FALSE(f.conn->setWriteDeadline(f.clock.now()));
  auto refused = start(f.runtime, writeOne(f.conn, bytesOf("x")));
  f.clock.runUntilIdle();
  EXPECT_TRUE(refused.value()->error.isTimeout());
  ASSERT_FALSE(f.conn->setWriteDeadline({}));
  auto sent = start(f.runtime, writeOne(f.conn, bytesOf("x")));
  f.clock.runUntilIdle();
  EXPECT_TRUE(sent.value()->ok());
  EXPECT_EQ(f.sent().size(), 1u);
}

TEST(DatagramAdapter, CloseWakesReadersAndUnbindsTheFlow) {
  AdapterFixture f;
  (void)start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  auto waiting = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  EXPECT_FALSE(f.conn->close());
  f.clock.runUntilIdle();
  ASSERT_TRUE(waiting.ready());
  EXPECT_TRUE(is(waiting.value()->error(), runtime::ErrorKind::closed));
  EXPECT_TRUE(is(f.conn->close(), runtime::ErrorKind::closed));
  auto write = start(f.runtime, writeOne(f.conn, bytesOf("x")));
  f.clock.runUntilIdle();
  EXPECT_TRUE(is(write.value()->error, runtime::ErrorKind::closed));
  EXPECT_EQ(f.udp->boundEndpoints(), 0u);
  // The next datagram of the flow is a new flow for the forwarder.
  auto old = f.conn;
  f.sendFromApp(bytesOf("again"));
  EXPECT_NE(f.conn, old);
}

// A forwarder ends a flow whose read timed out with closeIfIdle(): a datagram that reached
// the flow first is still read on it, one that comes after the end is a new flow.
TEST(DatagramAdapter, EndingAFlowWhoseReadTimedOutLosesNoDatagram) {
  AdapterFixture f;
  ASSERT_NE(f.conn->as<IdleCloser>(), nullptr);
  (void)start(f.runtime, readOne(f.conn));  // takes "first"
  f.clock.runUntilIdle();
  ASSERT_FALSE(f.conn->setReadDeadline(f.clock.now() + 1s));
  auto timed = start(f.runtime, readOne(f.conn));
  f.clock.advance(1s);
  ASSERT_TRUE(timed.value()->error().isTimeout());

  // It arrives after the read timed out, before the forwarder ends the flow.
  f.sendFromApp(bytesOf("in time"));
  auto kept = start(f.runtime, closeIfIdle(f.conn));
  f.clock.runUntilIdle();
  EXPECT_FALSE(kept.value().value_or(true));
  ASSERT_FALSE(f.conn->setReadDeadline(f.clock.now() + 1s));
  auto read = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  ASSERT_TRUE(read.ready());
  EXPECT_EQ(read.value()->value(), bytesOf("in time"));

  // Nothing waits: the flow ends. The strand unbinds it before the datagram posted right
  // behind the decision, which is then a new flow.
  const auto old = f.conn;
  auto ended = start(f.runtime, closeIfIdle(old));
  asio::post(f.runtime.executor(), [&f] {
    f.link->injectInbound(testing::udpPacket(ip("10.0.0.2"), 40000, ip("203.0.113.9"), 53, bytesOf("after")));
  });
  f.clock.runUntilIdle();
  EXPECT_TRUE(ended.value().value_or(false));
  EXPECT_TRUE(is(old->close(), runtime::ErrorKind::closed));
  ASSERT_NE(f.conn, old) << "the datagram after the end went to the ended flow";
  auto fresh = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  EXPECT_EQ(fresh.value()->value(), bytesOf("after"));
  EXPECT_EQ(f.udp->boundEndpoints(), 1u);
}

// A datagram the strand processes after close() was called but before the unbinding got
// there finds a reader that takes nothing more: it starts the flow anew.
TEST(DatagramAdapter, ADatagramArrivingWhileTheFlowClosesIsANewFlow) {
  AdapterFixture f;
  const auto old = f.conn;
  f.link->injectInbound(testing::udpPacket(ip("10.0.0.2"), 40000, ip("203.0.113.9"), 53, bytesOf("during")));
  EXPECT_FALSE(old->close());
  f.clock.runUntilIdle();
  ASSERT_NE(f.conn, old) << "the datagram was dropped with the closing flow";
  auto fresh = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  EXPECT_EQ(fresh.value()->value(), bytesOf("during"));
  EXPECT_EQ(f.udp->boundEndpoints(), 1u) << "the old flow's unbinding removed the new flow";
}

// A forwarder whose flow ended from the far side closes it with closeRestartingUnread():
// what reached the flow unread starts a new flow, in order, and nothing more is read from
// the old one meanwhile. A flow that never read a datagram hands nothing on (its first
// datagram would start it over and over).
TEST(DatagramAdapter, AFlowEndedFromTheFarSideHandsWhatItNeverReadToANewFlow) {
  for (const bool readBefore : {true, false}) {
    SCOPED_TRACE(readBefore ? "after a datagram was read" : "before any was read");
    AdapterFixture f;
    if (readBefore) {
      (void)start(f.runtime, readOne(f.conn));  // takes "first"
      f.clock.runUntilIdle();
    }
    const auto old = f.conn;
    // Both reach the strand after the close was asked for, before the strand closes.
    f.sendFromApp(bytesOf("second"));
    f.sendFromApp(bytesOf("third"));
    ASSERT_NE(old->as<UnreadRestarter>(), nullptr);
    old->as<UnreadRestarter>()->closeRestartingUnread();
    auto late = start(f.runtime, readOne(old));
    f.clock.runUntilIdle();
    ASSERT_TRUE(late.ready());
    EXPECT_TRUE(is(late.value()->error(), runtime::ErrorKind::closed)) << "the ending flow was read from";
    EXPECT_TRUE(is(old->close(), runtime::ErrorKind::closed));
    if (!readBefore) {
      EXPECT_EQ(f.conn, old);
      EXPECT_EQ(f.udp->boundEndpoints(), 0u);
      EXPECT_EQ(f.stack->counters().udp.redelivered.value(), 0u);
      continue;
    }
    ASSERT_NE(f.conn, old) << "the unread datagrams were dropped with the flow";
    auto second = start(f.runtime, readOne(f.conn));
    auto third = start(f.runtime, readOne(f.conn));
    f.clock.runUntilIdle();
    EXPECT_EQ(second.value()->value(), bytesOf("second"));
    EXPECT_EQ(third.value()->value(), bytesOf("third"));
    EXPECT_EQ(f.udp->boundEndpoints(), 1u);
    EXPECT_EQ(f.stack->counters().udp.redelivered.value(), 2u);
  }
}

// A stack about to stop while another takes its traffic over hands on the datagrams of a
// flow that has not answered its application yet (one still being dialled, a name lookup
// waiting for its answer) as the application sent them, read or not, and closes that flow;
// a flow that answered is left as it is.
TEST(DatagramAdapter, AStackHandingItsTrafficOverGivesUpTheDatagramsOfFlowsWithoutAnAnswer) {
  enum class Flow { neverRead, readUnanswered, answered };
  for (const Flow flow : {Flow::neverRead, Flow::readUnanswered, Flow::answered}) {
    SCOPED_TRACE(static_cast<int>(flow));
    AdapterFixture f;
    f.sendFromApp(bytesOf("second"));
    if (flow != Flow::neverRead) {
      (void)start(f.runtime, readOne(f.conn));  // takes "first"
      f.clock.runUntilIdle();
    }
    if (flow == Flow::answered) {
      (void)start(f.runtime, writeOne(f.conn, bytesOf("answer")));
      f.clock.runUntilIdle();
    }
    const auto old = f.conn;
    std::vector<PacketBuffer> handed;
    f.stack->post([&] { handed = f.udp->handOverUnanswered(); });
    f.clock.runUntilIdle();
    if (flow == Flow::answered) {
      EXPECT_TRUE(handed.empty());
      EXPECT_EQ(f.udp->boundEndpoints(), 1u);
      auto second = start(f.runtime, readOne(old));
      f.clock.runUntilIdle();
      EXPECT_EQ(second.value()->value(), bytesOf("second"));
      continue;
    }
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(f.udp->boundEndpoints(), 0u);
    auto late = start(f.runtime, readOne(old));
    f.clock.runUntilIdle();
    EXPECT_TRUE(is(late.value()->error(), runtime::ErrorKind::closed)) << "the handed flow was read from";
    // Taken in again (as the next stack takes them), they start the flow over, in order.
    for (auto& packet : handed) f.inject(std::move(packet));
    ASSERT_NE(f.conn, old);
    auto first = start(f.runtime, readOne(f.conn));
    auto second = start(f.runtime, readOne(f.conn));
    f.clock.runUntilIdle();
    EXPECT_EQ(first.value()->value(), bytesOf("first"));
    EXPECT_EQ(second.value()->value(), bytesOf("second"));
  }
}

TEST(DatagramAdapter, DroppingTheConnectionUnbindsTheFlow) {
  AdapterFixture f;
  EXPECT_EQ(f.udp->boundEndpoints(), 1u);
  f.conn.reset();
  f.clock.runUntilIdle();
  EXPECT_EQ(f.udp->boundEndpoints(), 0u);
}

TEST(DatagramAdapter, ReceiveBufferBoundsTheQueue) {
  AdapterFixture f(100);  // "first" is already queued
  for (int i = 0; i < 5; ++i) f.sendFromApp(pattern(60));
  // Taken while less than 100 bytes wait: after "first" (5), two of 60; the rest dropped.
  EXPECT_EQ(f.stack->counters().udp.receiveBufferDrops.value(), 3u);
  EXPECT_EQ(f.stack->memory().used(), 125u);
  f.conn->close();
  EXPECT_EQ(f.stack->memory().used(), 0u);
}

TEST(DatagramAdapter, MemoryLimitDropsDatagrams) {
  AdapterFixture f;
  f.stack->memory().setLimits({0, 40});
  f.sendFromApp(pattern(30));  // 5 + 30 fits the 40 bytes per connection
  f.sendFromApp(pattern(30));  // would pass it
  EXPECT_EQ(f.stack->counters().udp.receiveBufferDrops.value(), 1u);
  EXPECT_EQ(f.stack->memory().stats().denials, 1u);
}

TEST(DatagramAdapter, SafeAfterTheStackStops) {
  AdapterFixture f;
  (void)start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();  // takes "first"
  auto parked = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  f.stack->stop();
  f.clock.runUntilIdle();
  ASSERT_TRUE(parked.ready());
  EXPECT_TRUE(is(parked.value()->error(), runtime::ErrorKind::closed));
  auto write = start(f.runtime, writeOne(f.conn, bytesOf("x")));
  auto read = start(f.runtime, readOne(f.conn));
  f.clock.runUntilIdle();
  EXPECT_TRUE(is(write.value()->error, runtime::ErrorKind::closed));
  EXPECT_TRUE(is(read.value()->error(), runtime::ErrorKind::closed));
  EXPECT_FALSE(f.conn->close());
  EXPECT_EQ(f.conn->remoteAddress().toString(), "10.0.0.2:40000");
  // Even with the stack object gone.
  f.stack.reset();
  f.udp.reset();
  auto late = start(f.runtime, writeOne(f.conn, bytesOf("x")));
  f.clock.runUntilIdle();
  EXPECT_TRUE(is(late.value()->error, runtime::ErrorKind::closed));
  f.stack = Stack::create(f.runtime, {f.link});  // for the fixture's own stop
}

TEST(DatagramAdapter, RefusesDatagramsLongerThanIpCarries) {
  AdapterFixture f;
  auto tooLong = start(f.runtime, writeOne(f.conn, pattern(65508)));
  auto longest = start(f.runtime, writeOne(f.conn, pattern(65507)));
  f.clock.runUntilIdle();
  EXPECT_TRUE(is(tooLong.value()->error, runtime::ErrorKind::invalidArgument));
  EXPECT_TRUE(longest.value()->ok());
}

}  // namespace
}  // namespace korvel::netstack
