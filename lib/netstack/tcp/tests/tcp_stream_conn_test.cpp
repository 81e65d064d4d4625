// The stream adapter: deadlines, half-close, close, capabilities, and use after the stack
// stopped.

#include "lib/netstack/tcp/tests/tcp_scripted.h"

#include "lib/runtime/conn_errors.h"

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

TEST_F(ScriptedTcp, ReadDeadlineChangesReachAWaitingRead) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  std::vector<std::byte> buffer(100);
  auto r = start(rt, conn->read(buffer));
  clock.runUntilIdle();
  EXPECT_FALSE(r.ready());
  EXPECT_FALSE(conn->setReadDeadline(clock.now() + 5s));
  clock.advance(4s);
  EXPECT_FALSE(conn->setReadDeadline(clock.now() + 10s));  // moved later: keeps waiting
  clock.advance(5s);
  EXPECT_FALSE(r.ready());
  EXPECT_FALSE(conn->setReadDeadline(clock.now()));  // already past: wakes it
  clock.runUntilIdle();
  ASSERT_TRUE(r.ready());
  EXPECT_TRUE(r.value()->error.isTimeout());
  auto again = start(rt, conn->read(buffer));  // fails at once while the deadline stands
  clock.runUntilIdle();
  EXPECT_TRUE(again.value()->error.isTimeout());
  EXPECT_FALSE(conn->setReadDeadline({}));  // cleared
  auto ok = start(rt, conn->read(buffer));
  clock.runUntilIdle();
  EXPECT_FALSE(ok.ready());
  send(flag::ack | flag::psh, pattern(10));
  ASSERT_TRUE(ok.ready());
  EXPECT_EQ(ok.value()->bytes, 10u);
  EXPECT_TRUE(ok.value()->ok());
}

TEST_F(ScriptedTcp, WriteDeadlineEndsAWriteThatCannotBeQueued) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  ackAll(stackIss + 1, 0);  // nothing may be sent: the send buffer fills
  auto w = start(rt, writeOnce(conn, pattern(400000)));
  clock.runUntilIdle();
  EXPECT_FALSE(w.ready());
  EXPECT_FALSE(conn->setWriteDeadline(clock.now() + 1s));
  clock.advance(1s);
  ASSERT_TRUE(w.ready());
  EXPECT_TRUE(w.value()->error.isTimeout());
  EXPECT_EQ(w.value()->bytes, 131072u);  // what the send buffer took
}

TEST_F(ScriptedTcp, HalfCloseSendsFinAndKeepsReading) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  auto* half = conn->as<runtime::HalfCloser>();
  ASSERT_NE(half, nullptr);
  ASSERT_NE(conn->as<runtime::ChunkReader>(), nullptr);
  auto w = start(rt, writeAll(conn, pattern(100), false));
  clock.runUntilIdle();
  EXPECT_FALSE(half->closeWrite());
  clock.runUntilIdle();
  auto sent = takeSent();
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(sent.back().has(flag::fin));
  EXPECT_EQ(sent.back().header.seq, stackIss + 1 + 100);
  auto late = start(rt, writeOnce(conn, pattern(5)));
  clock.runUntilIdle();
  EXPECT_TRUE(runtime::is(late.value()->error, runtime::ErrorKind::closed));
  ackAll(stackIss + 102);
  EXPECT_EQ(connection()->state(), TcpState::finWait2);
  // The application still sends; we still read, whole buffers through ChunkReader too.
  send(flag::ack | flag::psh, pattern(30, 9));
  auto chunk = start(rt, conn->readChunk());
  clock.runUntilIdle();
  ASSERT_TRUE(chunk.value()->ok());
  EXPECT_EQ(chunk.value()->value(), pattern(30, 9));
  send(flag::ack | flag::fin);
  auto end = start(rt, readAll(conn));
  clock.runUntilIdle();
  EXPECT_TRUE(runtime::is(end.value()->error, runtime::ErrorKind::endOfStream));
  EXPECT_EQ(tcp.timeWaitCount(), 1u);
}

TEST_F(ScriptedTcp, CloseFailsEveryLaterOperation) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  std::vector<std::byte> buffer(10);
  auto pending = start(rt, conn->read(buffer));
  clock.runUntilIdle();
  EXPECT_FALSE(conn->close());
  clock.runUntilIdle();
  ASSERT_TRUE(pending.ready());
  EXPECT_TRUE(runtime::is(pending.value()->error, runtime::closedError()));
  EXPECT_TRUE(runtime::is(conn->close(), runtime::closedError()));
  EXPECT_TRUE(runtime::is(conn->setReadDeadline(clock.now()), runtime::ErrorKind::closed));
  auto w = start(rt, writeOnce(conn, pattern(3)));
  clock.runUntilIdle();
  EXPECT_TRUE(runtime::is(w.value()->error, runtime::ErrorKind::closed));
  auto fin = takeSent();
  ASSERT_EQ(fin.size(), 1u);
  EXPECT_TRUE(fin[0].has(flag::fin));
}

TEST_F(ScriptedTcp, EndpointsStaySafeAfterTheStackStops) {
  auto conn = establish();
  ASSERT_TRUE(conn);
  std::vector<std::byte> buffer(10);
  auto pending = start(rt, conn->read(buffer));
  clock.runUntilIdle();
  host.onStrand([this] { tcp.shutdown(); });
  clock.runUntilIdle();
  ASSERT_TRUE(pending.ready());
  EXPECT_TRUE(runtime::is(pending.value()->error, runtime::ErrorKind::closed));
  auto w = start(rt, writeOnce(conn, pattern(3)));
  auto dial = start(rt, dialTcp(tcp.gate(), {addressB(), 80, addressA(), 999}));
  clock.runUntilIdle();
  EXPECT_TRUE(runtime::is(w.value()->error, runtime::ErrorKind::closed));
  EXPECT_FALSE(dial.value()->ok());
  EXPECT_FALSE(conn->closeWrite());
  EXPECT_FALSE(conn->setDeadline(clock.now() + 1s));
  EXPECT_FALSE(conn->close());
  clock.advance(10s);
  EXPECT_EQ(sentCount(), 0u);  // a stopped stack sends nothing
  EXPECT_EQ(conn->remoteAddress().toString(), "10.0.0.1:1234");
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
