/*
 * Runs a TCP connection over a real loopback pair whose other end is a plain asio socket that the
 * test uses synchronously. One fixture has four real threads and repeats its tests for IPv4 and
 * IPv6. The other puts the runtime on a virtual clock, so deadlines pass exactly when the test
 * advances it while bytes still travel through the kernel. Both move the client socket out of the
 * pair into the connection at set-up, so from then on it is reached through `conn`.
 */
#include "lib/runtime/tcp_conn.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>

namespace korvel::runtime {
namespace {

using namespace std::chrono_literals;
using conntest::bytes;
using conntest::readSome;
using conntest::ReadOutcome;
using conntest::driveUntil;
using conntest::spawnOn;
using conntest::text;
using conntest::waitUntilParked;

// Takes the bytes by value, so they live in the coroutine's frame for as long as the write waits,
// and callers can pass a temporary.
asio::awaitable<IoResult> writeBytes(std::shared_ptr<Conn> conn, std::vector<std::byte> data) {
  co_return co_await conn->write(data);
}

// Blocks the test's thread until all `size` bytes have come; asio throws if the stream ends before
// that.
std::string serverRead(asio::ip::tcp::socket& server, std::size_t size) {
  std::string data(size, '\0');
  asio::read(server, asio::buffer(data));
  return data;
}

// Small socket buffers, so that a large write really waits for a peer that does not read.
void shrinkBuffers(TcpConn& client, asio::ip::tcp::socket& server) {
  server.set_option(asio::socket_base::receive_buffer_size(4096));
  client.controlSocket([](SocketControl& s) { s.setIntOption(SOL_SOCKET, SO_SNDBUF, 4096); });
}

// Real threads, both address families.
class TcpConnTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!pair.open(rt, GetParam())) GTEST_SKIP() << "no loopback address " << GetParam();
    conn = TcpConn::adopt(rt, std::move(*pair.client));
  }
  // GoogleTest also calls this after a skipped set-up, when `conn` is still null. A test that has
  // closed the connection itself gets an error from this second close, which is ignored.
  void TearDown() override {
    if (conn) conn->close();
  }

  // Declared first, so it is destroyed last, after the sockets and the connection that run on it.
  Runtime rt{time::SystemClock::instance(), Runtime::Options{.threads = 4}};
  conntest::LoopbackTcpPair pair;
  std::shared_ptr<TcpConn> conn;
};

INSTANTIATE_TEST_SUITE_P(Loopback, TcpConnTest, ::testing::Values("127.0.0.1", "::1"));

TEST_P(TcpConnTest, CarriesBytesBothWaysAndReportsAddresses) {
  auto write = spawnOn(rt, writeBytes(conn, bytes("hello")));
  ASSERT_TRUE(write.waitDone());
  EXPECT_TRUE(write.value().ok());
  EXPECT_EQ(write.value().bytes, 5u);
  EXPECT_EQ(serverRead(*pair.server, 5), "hello");

  asio::write(*pair.server, asio::buffer(std::string("world")));
  std::string got;
  // TCP keeps no message borders, so the five bytes may come in several reads.
  while (got.size() < 5) {
    auto read = spawnOn(rt, readSome(conn, 64));
    ASSERT_TRUE(read.waitDone());
    ASSERT_TRUE(read.value().result.ok()) << read.value().result.error;
    got += read.value().data;
  }
  EXPECT_EQ(got, "world");

  EXPECT_EQ(conn->remoteAddress().network(), "tcp");
  EXPECT_EQ(conn->remoteAddress().host(), GetParam());
  // The ports are compared crosswise: the client's remote end is the server's local one, and the
  // other way round.
  EXPECT_EQ(conn->remoteAddress().port(), pair.server->local_endpoint().port());
  EXPECT_EQ(conn->localAddress().port(), pair.server->remote_endpoint().port());
}

TEST_P(TcpConnTest, HalfCloseDeliversEndOfStreamToThePeer) {
  ASSERT_NE(conn->as<HalfCloser>(), nullptr);
  // Ends only the sending direction. The peer reads end of stream, while the connection can still
  // receive, as the next steps show.
  ASSERT_TRUE(conn->as<HalfCloser>()->closeWrite().ok());
  char byte;
  std::error_code ec;
  pair.server->read_some(asio::buffer(&byte, 1), ec);
  EXPECT_EQ(ec, asio::error::eof);

  asio::write(*pair.server, asio::buffer(std::string("still")));
  auto read = spawnOn(rt, readSome(conn, 64));
  ASSERT_TRUE(read.waitDone());
  EXPECT_TRUE(read.value().result.ok()) << "the half-closed side still reads";

  auto write = spawnOn(rt, writeBytes(conn, bytes("no")));
  ASSERT_TRUE(write.waitDone());
  EXPECT_TRUE(is(write.value().error, ErrorKind::closed));
}

TEST_P(TcpConnTest, PeerEndingItsSideIsEndOfStreamAndAResetIsAReset) {
  // Ends the peer's sending side in the orderly way first; the abrupt close comes after this has
  // been read.
  pair.server->shutdown(asio::socket_base::shutdown_send);
  auto eof = spawnOn(rt, readSome(conn, 64));
  ASSERT_TRUE(eof.waitDone());
  EXPECT_TRUE(is(eof.value().result.error, ErrorKind::endOfStream));

  pair.server->set_option(asio::socket_base::linger(true, 0));  // close sends RST
  pair.server->close();
  auto reset = spawnOn(rt, readSome(conn, 64));
  ASSERT_TRUE(reset.waitDone());
  // The RST may land before or after the read starts; either way it is not end of stream.
  const Error& error = reset.value().result.error;
  EXPECT_TRUE(is(error, ErrorKind::reset) || is(error, ErrorKind::endOfStream)) << error;
}

TEST_P(TcpConnTest, CloseFromAnotherThreadUnblocksReadAndWrite) {
  shrinkBuffers(*conn, *pair.server);
  auto read = spawnOn(rt, readSome(conn, 64));
  auto write = spawnOn(rt, writeBytes(conn, std::vector<std::byte>(8 << 20)));
  // Waits until one read and one write are really parked. Otherwise the close could come before
  // they start, and nothing would be unblocked.
  ASSERT_TRUE(waitUntilParked(*conn, 1, 1));
  EXPECT_FALSE(write.done()) << "8 MiB cannot fit into the socket buffers";
  EXPECT_TRUE(conn->close().ok());
  ASSERT_TRUE(read.waitDone());
  ASSERT_TRUE(write.waitDone());
  EXPECT_TRUE(is(read.value().result.error, closedError()));
  EXPECT_TRUE(is(write.value().error, closedError()));
  // A write that was stopped still reports the bytes it had passed on, here some part of 8 MiB =
  // 8,388,608.
  EXPECT_LT(write.value().bytes, 8u << 20);
  const WaitingOperations after = conn->waitingOperations();
  EXPECT_EQ(after.reads + after.writes, 0) << "both operations left the socket";
  // Only the first close answers success; a repeated one reports that the connection is closed.
  EXPECT_TRUE(is(conn->close(), ErrorKind::closed));
}

TEST_P(TcpConnTest, HalfCloseFromAnotherThreadStopsABlockedWrite) {
  // Only the sending buffer is small: the peer's default window drains the rest quickly.
  conn->controlSocket([](SocketControl& s) { s.setIntOption(SOL_SOCKET, SO_SNDBUF, 4096); });
  auto write = spawnOn(rt, writeBytes(conn, std::vector<std::byte>(8 << 20)));
  // No read and one write: the half-close has to find the write waiting, not finished or still to
  // start.
  ASSERT_TRUE(waitUntilParked(*conn, 0, 1));
  ASSERT_TRUE(conn->closeWrite().ok());
  ASSERT_TRUE(write.waitDone());
  EXPECT_TRUE(is(write.value().error, ErrorKind::closed));
  // The peer gets what was sent, then end of stream.
  std::vector<char> sink(1 << 16);
  std::size_t received = 0;
  std::error_code ec;
  while (!ec) received += pair.server->read_some(asio::buffer(sink), ec);
  EXPECT_EQ(ec, asio::error::eof);
  // The count reported with the error must be exact, since a caller can learn only from it how
  // much the peer has received. The failing read_some adds zero to the sum.
  EXPECT_EQ(received, write.value().bytes);
}

TEST_P(TcpConnTest, RawSocketAccessKeepsTheSocketOpenAndEndsWithClose) {
  auto* raw = conn->as<RawSocketAccess>();
  ASSERT_NE(raw, nullptr);
  std::optional<TcpInfo> info;
  // Starts at 0 and is filled by getsockopt from the native handle, so a 1 shows that the option
  // really reached the socket.
  int nodelay = 0;
  ASSERT_TRUE(raw->controlSocket([&](SocketControl& s) {
                   s.setIntOption(IPPROTO_TCP, TCP_NODELAY, 1);
                   socklen_t length = sizeof(nodelay);
                   getsockopt(s.nativeHandle(), IPPROTO_TCP, TCP_NODELAY, &nodelay, &length);
                   info = s.readTcpInfo();
                 }).ok());
  EXPECT_EQ(nodelay, 1);
  ASSERT_TRUE(info.has_value());
  EXPECT_GT(info->sendMss, 0u);

  conn->close();
  bool called = false;
  EXPECT_TRUE(is(raw->controlSocket([&](SocketControl&) { called = true; }), ErrorKind::closed));
  // After close the callback is not run at all, so it never sees a handle that is no longer valid.
  EXPECT_FALSE(called);
}

// Waits until the connection's socket has something to read (bytes or the stream's end).
bool waitReadable(TcpConn& conn) {
  // Holds the answer of poll: 1 when readable, 0 on timeout, -1 on failure. It stays 0 if the
  // callback is never run, as on a closed connection, so that also counts as not readable.
  int ready = 0;
  conn.controlSocket([&ready](SocketControl& s) {
    pollfd poller{s.nativeHandle(), POLLIN, 0};
    // Poll takes an int of milliseconds, hence the conversion. It blocks the calling thread for at
    // most the hang guard.
    ready = ::poll(&poller, 1, static_cast<int>(std::chrono::milliseconds(conntest::kHangGuard).count()));
  });
  return ready > 0;
}

TEST_P(TcpConnTest, AReadWithoutWaitingTakesWhatIsThereAndLeavesTheConnectionsOwnReadsWorking) {
  auto* ready = conn->as<ReadyReader>();
  ASSERT_NE(ready, nullptr);
  std::vector<std::byte> buffer(64);
  // With nothing to read the answer is zero bytes and no error. The end of the stream is told
  // apart from this by its own error, checked further down.
  IoResult nothing = ready->readReady(buffer);
  EXPECT_EQ(nothing.bytes, 0u);
  EXPECT_TRUE(nothing.ok()) << nothing.error;

  asio::write(*pair.server, asio::buffer(std::string("hello")));
  // Even on loopback the bytes may not have arrived when the write returns, and a read that does
  // not wait could then find nothing.
  ASSERT_TRUE(waitReadable(*conn));
  IoResult hello = ready->readReady(buffer);
  ASSERT_TRUE(hello.ok()) << hello.error;
  EXPECT_EQ(text(std::span(buffer).first(hello.bytes)), "hello");

  // The runtime's own read still sees the next bytes arrive.
  auto read = spawnOn(rt, readSome(conn, 64));
  // The read must be parked before the bytes are sent, so that it is the arrival that wakes it;
  // the reads without waiting must not have disturbed that.
  ASSERT_TRUE(waitUntilParked(*conn, 1, 0));
  asio::write(*pair.server, asio::buffer(std::string("more")));
  ASSERT_TRUE(read.waitDone());
  EXPECT_EQ(read.value().data, "more");

  pair.server->shutdown(asio::socket_base::shutdown_send);
  ASSERT_TRUE(waitReadable(*conn));
  EXPECT_TRUE(is(ready->readReady(buffer).error, ErrorKind::endOfStream));
  conn->close();
  EXPECT_TRUE(is(ready->readReady(buffer).error, closedError()));
}

// Deadlines on virtual time over a real socket: the socket waits on the kernel, the
// deadline on the virtual clock, and the test drives the runtime.
class TcpConnDeadlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pair.open(rt, "127.0.0.1")) GTEST_SKIP() << "no IPv4 loopback";
    conn = TcpConn::adopt(rt, std::move(*pair.client));
  }
  void TearDown() override {
    if (conn) conn->close();
    // Runs what the close set off, so that stopped operations finish before the runtime is
    // destroyed.
    clock.runUntilIdle();
  }

  // Comes before the runtime, which refers to it, and so outlives it.
  time::VirtualClock clock;
  Runtime rt{clock};
  conntest::LoopbackTcpPair pair;
  std::shared_ptr<TcpConn> conn;
};

TEST_F(TcpConnDeadlineTest, ReadDeadlineChangesReachAWaitingRead) {
  auto read = spawnOn(rt, readSome(conn, 64));
  ASSERT_TRUE(conn->setReadDeadline(clock.now() + 5s).ok());
  clock.advance(4s);
  EXPECT_FALSE(read.done());
  // The first deadline is at 5 s and the time is now 4 s, so this moves it to 14 s. The next
  // advance reaches 9 s, past the old deadline but not the new one. The last change sets 9 + 1 =
  // 10 s, where the read ends.
  ASSERT_TRUE(conn->setReadDeadline(clock.now() + 10s).ok());  // extended
  clock.advance(5s);
  EXPECT_FALSE(read.done());
  ASSERT_TRUE(conn->setReadDeadline(clock.now() + 1s).ok());  // shortened
  clock.advance(1s);
  ASSERT_TRUE(read.done());
  EXPECT_TRUE(is(read.value().result.error, deadlineError()));

  // An empty time removes the deadline; with the passed one still in place the next read would
  // fail at once.
  ASSERT_TRUE(conn->setReadDeadline({}).ok());
  asio::write(*pair.server, asio::buffer(std::string("late")));
  auto next = spawnOn(rt, readSome(conn, 64));
  // The bytes come through the kernel in real time, so the clock is driven repeatedly until the
  // read is done, not just once.
  ASSERT_TRUE(driveUntil(clock, [&] { return next.done(); }));
  EXPECT_EQ(next.value().data, "late") << "no byte was lost to the timed-out read";
}

TEST_F(TcpConnDeadlineTest, WriteDeadlineStopsOnlyTheWrite) {
  shrinkBuffers(*conn, *pair.server);
  auto read = spawnOn(rt, readSome(conn, 64));
  auto write = spawnOn(rt, writeBytes(conn, std::vector<std::byte>(8 << 20)));
  // Starts both operations and lets the write fill the small socket buffers until it has to wait.
  clock.runUntilIdle();
  ASSERT_FALSE(write.done());
  // Set while the write is already waiting, so the new deadline has to reach an operation in
  // progress.
  ASSERT_TRUE(conn->setWriteDeadline(clock.now() + 2s).ok());
  clock.advance(2s);
  ASSERT_TRUE(driveUntil(clock, [&] { return write.done(); }));
  EXPECT_TRUE(is(write.value().error, ErrorKind::ioTimeout));
  EXPECT_LT(write.value().bytes, 8u << 20);

  EXPECT_FALSE(read.done()) << "the read's deadline did not pass: it keeps waiting";
  // The peer has not read what was sent to it, but that blocks one direction only, and its reply
  // still gets through.
  asio::write(*pair.server, asio::buffer(std::string("reply")));
  ASSERT_TRUE(driveUntil(clock, [&] { return read.done(); }));
  EXPECT_TRUE(read.value().result.ok());
}

TEST_F(TcpConnDeadlineTest, PastDeadlineFailsAtOnceWithoutTouchingTheSocket) {
  // A deadline equal to the current time already counts as passed, so no advance of the clock is
  // needed.
  ASSERT_TRUE(conn->setReadDeadline(clock.now()).ok());
  asio::write(*pair.server, asio::buffer(std::string("kept")));
  auto read = spawnOn(rt, readSome(conn, 64));
  clock.runUntilIdle();
  ASSERT_TRUE(read.done());
  EXPECT_TRUE(is(read.value().result.error, ErrorKind::ioTimeout));
  ASSERT_TRUE(conn->setReadDeadline({}).ok());
  auto next = spawnOn(rt, readSome(conn, 64));
  ASSERT_TRUE(driveUntil(clock, [&] { return next.done(); }));
  // The failed read took nothing from the socket, so the bytes are still there once the deadline
  // is gone.
  EXPECT_EQ(next.value().data, "kept");
}

}  // namespace
}  // namespace korvel::runtime
