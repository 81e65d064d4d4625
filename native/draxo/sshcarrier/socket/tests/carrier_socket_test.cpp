/*
 * Checks carrier socket setup against the kernel by reading options back with getsockopt. The
 * first tests work on bare, unconnected sockets; the later ones dial over loopback to see that the
 * hook runs on the very socket that ends up connected and that a refusal reaches the caller. Where
 * the machine lacks an address family or the privilege to bind, the test is skipped.
 */
#include "native/draxo/sshcarrier/socket/carrier_socket.h"

#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/time/system_clock.h"

#include <asio/ip/tcp.hpp>

#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace korvel::core::ports {
namespace {

// Gives -1 when the query fails, a value that no check here expects, so a failed read shows up as
// a mismatch.
int intOption(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, level, name, &value, &length) != 0) return -1;
  return value;
}

class TunedSocket : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Families, TunedSocket, ::testing::Values(AF_INET, AF_INET6));

TEST_P(TunedSocket, TakesTheCarrierSegmentSizeGiveUpTimeAndNoDelay) {
  const int fd = ::socket(GetParam(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) GTEST_SKIP() << "no socket of this family";
  runtime::SocketControl socket(fd, GetParam() == AF_INET6);
  tuneCarrierSocket(socket);
  EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_MAXSEG), carrierMaxSegment);
  EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 30000);
  EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
  ::close(fd);
}

TEST_P(TunedSocket, UnbindingLiftsAnInterfaceBinding) {
  const int fd = ::socket(GetParam(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) GTEST_SKIP() << "no socket of this family";
  runtime::SocketControl socket(fd, GetParam() == AF_INET6);
  // Index 0 means no interface, both as the failure result of if_nametoindex and as the unbound
  // state checked below, so the test needs a non-zero index to start from.
  const unsigned loopback = ::if_nametoindex("lo");
  ASSERT_NE(loopback, 0u);
  if (socket.bindToInterfaceIndex(loopback)) {
    ::close(fd);
    GTEST_SKIP() << "binding a socket to an interface needs CAP_NET_RAW";
  }
  ASSERT_EQ(intOption(fd, SOL_SOCKET, SO_BINDTOIFINDEX), static_cast<int>(loopback));
  unbindCarrierSocket(socket);
  EXPECT_EQ(intOption(fd, SOL_SOCKET, SO_BINDTOIFINDEX), 0);
  ::close(fd);
}

// The parameterised tests run as Families/TunedSocket, so this plain test can share the suite
// name.
TEST(TunedSocket, OptionsTheSystemRefusesLeaveTheSocketAsItIs) {
  // A datagram socket has no TCP options: tuning changes nothing and reports nothing.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  runtime::SocketControl socket(fd, false);
  tuneCarrierSocket(socket);
  unbindCarrierSocket(socket);
  EXPECT_EQ(intOption(fd, SOL_SOCKET, SO_BINDTOIFINDEX), 0);
  ::close(fd);
}

// A loopback listener that accepts one connection in the background.
struct listener {
  asio::io_context io;
  // Port 0 lets the system choose a free port, which address() reads back. The acceptor listens
  // once constructed, and the kernel completes the handshake from the backlog, so a dial succeeds
  // without an accept call.
  asio::ip::tcp::acceptor acceptor{io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::string address() const { return "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()); }
};

runtime::Result<std::shared_ptr<runtime::Conn>> dialWith(runtime::Runtime& rt, runtime::TcpDialOptions options,
                                                         const std::string& address) {
  auto dialer = std::make_shared<runtime::TcpDialer>(rt, std::move(options));
  return runtime::runBlocking(rt, dialer->dial(runtime::CancelToken(), address));
}

TEST(PhysicalDial, TunesEveryCarrierSocketItConnects) {
  runtime::Runtime rt{time::SystemClock::instance()};
  listener peer;
  int protectedFd = -1;
  auto got = dialWith(rt, physicalDialOptions([&protectedFd](int fd) {
                        protectedFd = fd;
                        return true;
                      }),
                      peer.address());
  ASSERT_TRUE(got) << got.error();
  auto* raw = (*got)->as<runtime::RawSocketAccess>();
  ASSERT_NE(raw, nullptr);
  int fd = -1, giveUp = -1, segment = -1;
  ASSERT_FALSE(raw->controlSocket([&](runtime::SocketControl& s) {
    fd = s.nativeHandle();
    giveUp = intOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT);
    segment = intOption(fd, IPPROTO_TCP, TCP_MAXSEG);
  }));
  EXPECT_EQ(protectedFd, fd) << "the protector saw the carrier's own socket";
  EXPECT_EQ(giveUp, 30000);
  // A connected socket reports its effective segment size, which TCP options lower: with 12 bytes
  // of timestamps, 1220 becomes 1208. Hence a range here, where the unconnected sockets above
  // allow an exact match.
  EXPECT_GT(segment, 0);
  EXPECT_LE(segment, carrierMaxSegment) << "the connection keeps to the carrier segment size";
  (void)(*got)->close();
}

TEST(PhysicalDial, ASocketTheProtectorRefusesFailsItsDial) {
  runtime::Runtime rt{time::SystemClock::instance()};
  listener peer;
  auto got = dialWith(rt, physicalDialOptions([](int) { return false; }), peer.address());
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().message().find("DRAXO carrier socket protection failed"), std::string::npos)
      << got.error();
}

}  // namespace
}  // namespace korvel::core::ports
