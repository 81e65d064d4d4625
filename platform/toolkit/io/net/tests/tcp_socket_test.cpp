#include <gtest/gtest.h>

#include <net/if.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/network_interfaces.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "platform/toolkit/io/net/tcp_stream.h"
#include "platform/toolkit/io/net/testing/echo_peer.h"

namespace korvel::toolkit::io::net {
namespace {

using namespace std::chrono_literals;
using StreamPtr = std::shared_ptr<TcpStream>;

// Real loopback sockets on the virtual executor: readiness is waited for in real time with
// pumpUntil, timers move only with virtual time.
class TcpSocketTest : public ::testing::Test {
 protected:
  bool pumpUntil(const std::function<bool()>& done) { return executor.pumpUntil(done, 10s); }

  StreamPtr connectTo(SocketAddress to) {
    auto f = TcpStream::connect(executor, to, 10s);
    EXPECT_TRUE(pumpUntil([&] { return f.isReady(); }));
    return f.value();
  }

  // Everything the stream receives, and how it ended.
  struct Reader {
    std::string bytes;
    bool ended = false;
    std::error_code error;
  };
  std::shared_ptr<Reader> read(const StreamPtr& stream) {
    auto reader = std::make_shared<Reader>();
    stream->listen(
        [reader](std::span<const std::uint8_t> b) { reader->bytes.append(reinterpret_cast<const char*>(b.data()), b.size()); },
        [reader](std::error_code e) {
          reader->ended = true;
          reader->error = e;
        });
    return reader;
  }

  std::vector<std::string> unhandled;
  async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(async::describe(e)); }};
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
};

TEST_F(TcpSocketTest, EchoesThroughAListenerOnASystemChosenPort) {
  testing::EchoPeer peer(executor);
  EXPECT_NE(peer.port(), 0);
  StreamPtr client = connectTo(peer.address());
  EXPECT_EQ(client->peerAddress(), peer.address());
  EXPECT_TRUE(client->localAddress().address.isLoopback());
  auto reader = read(client);
  EXPECT_TRUE(client->write("hello "));
  EXPECT_TRUE(client->write(std::string("\0world", 6)));
  ASSERT_TRUE(pumpUntil([&] { return reader->bytes.size() == 12; }));
  EXPECT_EQ(reader->bytes, std::string("hello \0world", 12));
  EXPECT_EQ(peer.connections(), 1);
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(TcpSocketTest, ConnectsThroughTheInterfaceItIsGiven) {
  testing::EchoPeer peer(executor);
  auto viaLoopback = TcpStream::connectVia(executor, ::if_nametoindex("lo"), peer.address(), 10s);
  ASSERT_TRUE(pumpUntil([&] { return viaLoopback.isReady(); }));
  EXPECT_EQ(viaLoopback.value()->peerAddress(), peer.address());
  // An interface that does not exist refuses the binding: the connection is never made
  // by some other way.
  auto viaNothing = TcpStream::connectVia(executor, 999999, peer.address(), 10s);
  ASSERT_TRUE(pumpUntil([&] { return viaNothing.isReady(); }));
  EXPECT_THROW(viaNothing.value(), SocketException);
  ASSERT_TRUE(pumpUntil([&] { return peer.connections() == 1; }));
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(TcpSocketTest, ReportsThePeersOrderlyEndWithoutAnError) {
  testing::EchoPeer peer(executor);
  StreamPtr client = connectTo(peer.address());
  auto reader = read(client);
  ASSERT_TRUE(pumpUntil([&] { return peer.connections() == 1; }));
  peer.closeAll();
  ASSERT_TRUE(pumpUntil([&] { return reader->ended; }));
  EXPECT_FALSE(reader->error);
}

TEST_F(TcpSocketTest, QueuesLargeWritesAndFinishSendsThemBeforeClosing) {
  auto listener = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0});
  StreamPtr accepted;
  listener->start([&](StreamPtr s) { accepted = std::move(s); });
  StreamPtr client = connectTo(listener->localAddress());
  ASSERT_TRUE(pumpUntil([&] { return accepted != nullptr; }));

  std::string big(8 * 1024 * 1024, 'x');
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
  EXPECT_TRUE(accepted->write(big));
  EXPECT_GT(accepted->queuedBytes(), 0u) << "the kernel took 8 MiB at once; the queue was not exercised";
  accepted->finish(30s);
  auto reader = read(client);
  ASSERT_TRUE(pumpUntil([&] { return reader->ended; }));
  EXPECT_FALSE(reader->error);
  EXPECT_EQ(reader->bytes.size(), big.size());
  EXPECT_TRUE(reader->bytes == big);
  EXPECT_FALSE(accepted->isOpen());
}

TEST_F(TcpSocketTest, PausedReadingHoldsBytesBack) {
  testing::EchoPeer peer(executor);
  StreamPtr client = connectTo(peer.address());
  auto reader = read(client);
  client->pauseReading();
  client->write("abc");
  ASSERT_TRUE(pumpUntil([&] { return peer.received() == "abc"; }));
  executor.pumpIo(50ms);
  EXPECT_EQ(reader->bytes, "");
  client->resumeReading();
  ASSERT_TRUE(pumpUntil([&] { return reader->bytes == "abc"; }));
}

TEST_F(TcpSocketTest, AWriteToAResetPeerReportsTheFailureLater) {
  auto listener = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0});
  StreamPtr accepted;
  listener->start([&](StreamPtr s) { accepted = std::move(s); });
  StreamPtr client = connectTo(listener->localAddress());
  ASSERT_TRUE(pumpUntil([&] { return accepted != nullptr; }));
  auto reader = read(accepted);
  client->close();
  // The first write after the peer closed is answered with a reset, later ones fail.
  bool failed = false;
  pumpUntil([&] {
    failed = !accepted->write(std::string(64 * 1024, 'z'));
    return failed || reader->ended;
  });
  ASSERT_TRUE(pumpUntil([&] { return reader->ended; }));
  EXPECT_FALSE(accepted->write("more"));
}

TEST_F(TcpSocketTest, CloseStopsEveryHandler) {
  testing::EchoPeer peer(executor);
  StreamPtr client = connectTo(peer.address());
  auto reader = read(client);
  client->write("ping");
  ASSERT_TRUE(pumpUntil([&] { return reader->bytes == "ping"; }));
  client->write("again");
  client->close();
  client->close();
  ASSERT_TRUE(pumpUntil([&] { return peer.received() == "pingagain"; }));
  executor.pumpIo(50ms);
  EXPECT_EQ(reader->bytes, "ping");
  EXPECT_FALSE(reader->ended);
  EXPECT_FALSE(client->write("x"));
}

TEST_F(TcpSocketTest, BindingAPortInUseThrows) {
  auto first = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0});
  try {
    auto second = TcpListener::bind(executor, {IpAddress::loopbackV4(), first->localAddress().port});
    FAIL() << "bound a port in use";
  } catch (const SocketException& e) {
    EXPECT_TRUE(e.code());
  }
}

TEST_F(TcpSocketTest, ConnectingToAClosedPortFails) {
  SocketAddress closed;
  {
    auto listener = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0});
    closed = listener->localAddress();
  }
  auto f = TcpStream::connect(executor, closed, 10s);
  ASSERT_TRUE(pumpUntil([&] { return f.isReady(); }));
  ASSERT_TRUE(f.hasError());
  EXPECT_EQ(async::typeNameOf(f.error()), "SocketException");
}

TEST_F(TcpSocketTest, AConnectThatHangsTimesOutOnTheExecutorsClock) {
  // A listener whose accept queue is full drops further handshakes, so a connect hangs.
  auto listener = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0}, /*backlog=*/0);
  std::vector<async::Future<StreamPtr>> fillers;
  for (int i = 0; i < 4; ++i) fillers.push_back(TcpStream::connect(executor, listener->localAddress(), 1h));
  executor.pumpIo(100ms);
  auto f = TcpStream::connect(executor, listener->localAddress(), 10s);
  executor.pumpIo(100ms);
  if (f.isReady()) GTEST_SKIP() << "this kernel completed the handshake with a full accept queue";
  executor.advance(9s);
  EXPECT_FALSE(f.isReady());
  executor.advance(1s);
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(async::typeNameOf(f.error()), "TimeoutException");
  for (auto& filler : fillers) filler.ignore();
}

TEST_F(TcpSocketTest, AnAcceptHandlerMayCloseItsListener) {
  auto listener = TcpListener::bind(executor, {IpAddress::loopbackV4(), 0});
  int accepted = 0;
  listener->start([&](StreamPtr) {
    ++accepted;
    listener.reset();
  });
  const SocketAddress at = listener->localAddress();
  auto a = TcpStream::connect(executor, at, 10s);
  auto b = TcpStream::connect(executor, at, 10s);
  ASSERT_TRUE(pumpUntil([&] { return listener == nullptr; }));
  executor.pumpIo(50ms);
  EXPECT_EQ(accepted, 1);
  a.ignore();
  b.ignore();
}

TEST_F(TcpSocketTest, ListsTheLoopbackInterface) {
  const auto interfaces = listIpv4Interfaces();
  bool loopback = false;
  for (const auto& i : interfaces) {
    EXPECT_FALSE(i.ipv4.empty()) << i.name;
    for (const auto& a : i.ipv4) loopback = loopback || a == IpAddress::loopbackV4();
  }
  EXPECT_TRUE(loopback);
}

TEST_F(TcpSocketTest, ResolvesNumericHostsAtOnceAndNamesOnAWorker) {
  HostResolver resolver;
  auto numeric = resolver.resolve("10.0.0.7");
  ASSERT_TRUE(pumpUntil([&] { return numeric.isReady(); }));
  EXPECT_EQ(numeric.value(), std::vector<IpAddress>{IpAddress::v4(10, 0, 0, 7)});
  auto bracketed = resolver.resolve("[::1]");
  ASSERT_TRUE(pumpUntil([&] { return bracketed.isReady(); }));
  EXPECT_EQ(bracketed.value().front().toString(), "::1");
  auto named = resolver.resolve("localhost");
  ASSERT_TRUE(pumpUntil([&] { return named.isReady(); }));
  ASSERT_FALSE(named.hasError());
  for (const auto& a : named.value()) EXPECT_TRUE(a.isLoopback()) << a.toString();
  auto bad = resolver.resolve("");
  ASSERT_TRUE(pumpUntil([&] { return bad.isReady(); }));
  EXPECT_EQ(async::typeNameOf(bad.error()), "SocketException");
}

}  // namespace
}  // namespace korvel::toolkit::io::net
